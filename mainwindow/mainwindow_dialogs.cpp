// Log file and the informational dialogs.
#include "mainwindow.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTime>

void MainWindow::log(QString error)
{
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss    |    "));
    const QString date = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy — "));
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/log.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write((date + time + error + QLatin1Char('\n')).toUtf8());
}
