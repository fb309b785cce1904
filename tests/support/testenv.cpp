/*
 * Prepares and inspects the files beside the test program: it clears the working folders and the
 * log, writes or copies register tables, and reads the log back. Paths are built from the
 * application's directory, so an application object must exist first. Two further helpers list
 * visible dialogs and run the event loop for a set time.
 */
#include "testenv.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QTimer>

namespace {

// The program sets this in main(); the register-table reader and the CSV writer rely on it.
void useUtf8ForTheLocale()
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

} // namespace

// Qt calls the function when the application object is constructed, so a test linked with this
// code gets the codec without a call of its own.
Q_COREAPP_STARTUP_FUNCTION(useUtf8ForTheLocale)

namespace TestEnv {

QString appDir()
{
    return QCoreApplication::applicationDirPath();
}

QString appPath(const QString& relative)
{
    return appDir() + QLatin1Char('/') + relative;
}

void resetAppDir()
{
    for (const char* folder : {"Tables", "Plots", "Data"}) {
        const QString path = appPath(QString::fromLatin1(folder));
        // A test may have put a plain file where the folder belongs.
        if (QFileInfo(path).isFile())
            QFile::remove(path);
        // Checked after the removal above, so a path that held a plain file now counts as missing
        // and is skipped.
        QDir dir(path);
        if (dir.exists()) {
            // A test may have taken the write permission away.
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            dir.removeRecursively();
        }
    }
    const QString log = appPath(QStringLiteral("log.txt"));
    // A folder may stand at the log's path, and QFile::remove() cannot delete one.
    if (QFileInfo(log).isDir())
        QDir(log).removeRecursively();
    else
        QFile::remove(log);
}

void writeFile(const QString& relative, const QByteArray& content)
{
    const QString path = appPath(relative);
    // Creates missing parents, so "Tables/a.rgt" can be written straight after resetAppDir() has
    // removed Tables.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

void writeTable(const QString& fileName, const QByteArray& content)
{
    writeFile(QStringLiteral("Tables/") + fileName, content);
}

void installTable(const QString& fileName)
{
    QFile source(QStringLiteral(RZ40_SOURCE_TABLES "/") + fileName);
    // The bytes are copied unchanged. A name that is not among the source tables creates no file.
    if (source.open(QIODevice::ReadOnly))
        writeTable(fileName, source.readAll());
}

void installAllTables()
{
    // The entries are bare file names without a folder, which is the form installTable() expects.
    const QStringList names = QDir(QStringLiteral(RZ40_SOURCE_TABLES)).entryList({QStringLiteral("*.rgt")});
    for (const QString& name : names)
        installTable(name);
}

QByteArray readLog()
{
    QFile file(appPath(QStringLiteral("log.txt")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList logTexts()
{
    QStringList texts;
    const QString separator = QStringLiteral("    |    ");
    const QStringList lines = QString::fromUtf8(readLog()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // Cuts at the first separator only, so a text that contains the separator itself stays
        // whole. A line without one, such as the continuation of a text with line breaks, is kept
        // as it is.
        const int at = line.indexOf(separator);
        texts << (at < 0 ? line : line.mid(at + separator.size()));
    }
    return texts;
}

QList<QDialog*> visibleDialogs()
{
    QList<QDialog*> dialogs;
    // The list includes hidden windows, such as dialogs created but not yet shown, hence the
    // visibility check.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible())
            dialogs << dialog;
    }
    return dialogs;
}

void runEventLoop(int milliseconds)
{
    QEventLoop loop;
    // Armed before the loop starts, since exec() returns only once quit() is called.
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace TestEnv
