#include "mainwindowaccess.h"
#include "modalanswerer.h"
#include "testenv.h"

#include <QDialog>
#include <QTableWidget>
#include <QtTest>

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestEnv::resetAppDir(); }

    void missingTablesWarnBeforeTheWindow()
    {
        ModalAnswerer answerer;
        bool windowVisibleAtWarning = true;
        MainWindow* window = nullptr;
        answerer.enqueue([&](QWidget* box) {
            windowVisibleAtWarning = window && window->isVisible();
            qobject_cast<QDialog*>(box)->accept();
        });
        MainWindow w;
        window = &w;
        QCOMPARE(answerer.titles(), QStringList{QStringLiteral("Внимание - не найдена таблица регистров")});
        QCOMPARE(answerer.messages().first().text,
                 QStringLiteral("Файл Tables/table_ru_15.rgt не найден. Переустановите РЗ40-Сервис или добавьте таблицу."));
        QVERIFY(!windowVisibleAtWarning);
        QCOMPARE(MainWindowTestAccess(w).form()->tableCfg->rowCount(), 1);
        QCOMPARE(MainWindowTestAccess(w).form()->tableStatus->rowCount(), 1);
    }
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
