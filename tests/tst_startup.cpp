/*
 * Builds a MainWindow that is never connected and checks what it loads, shows and leaves behind.
 * The window reads its register tables while it is being constructed, so a test that needs them
 * installs them first; init() resets the directory before each test. A ModalAnswerer is created
 * ahead of the window because a message box can already open inside the constructor.
 * MainWindowTestAccess then gives the tests the form, the ranges and the counters to compare.
 */
#include "mainwindowaccess.h"
#include "modalanswerer.h"
#include "testenv.h"

#include "plots/graphdrawer.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestEnv::resetAppDir(); }
    void cleanupTestCase() { TestEnv::resetAppDir(); }

    void missingTablesWarnBeforeTheWindow()
    {
        ModalAnswerer answerer;
        // Starts as true, so that the check below fails too if the queued answer never runs.
        bool windowVisibleAtWarning = true;
        MainWindow* window = nullptr;
        // Runs inside the constructor of w, while window is still null, which turns the flag to
        // false. A box opened after the assignment below would be judged by the real window's
        // visibility.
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
        // Without a table only the caption row is left.
        QCOMPARE(MainWindowTestAccess(w).form()->tableCfg->rowCount(), 1);
        QCOMPARE(MainWindowTestAccess(w).form()->tableStatus->rowCount(), 1);
    }

    void startsQuietlyWithTheShippedTables()
    {
        TestEnv::installAllTables();
        ModalAnswerer answerer;
        MainWindow w;
        MainWindowTestAccess access(w);
        QCOMPARE(answerer.messages().size(), 0);
        QCOMPARE(access.language(), QStringLiteral("ru"));
        QCOMPARE(access.deviceVersion(), 0);
        const MainWindowTestAccess::Ranges r = access.ranges();
        // Both ends of a range count: 0 to 13 are 14 configuration registers, 14 to 39 are 26
        // state registers, 40 together.
        QCOMPARE((QList<int>{r.cfgStart, r.cfgEnd, r.stateStart, r.stateEnd, r.cfgCount, r.stateCount, r.totalCount}),
                 (QList<int>{0, 13, 14, 39, 14, 26, 40}));
        // The caption row comes on top of the 14 configuration rows.
        QCOMPARE(access.form()->tableCfg->rowCount(), 15);
        QVERIFY(access.drawer());
        QCOMPARE(access.drawer()->parent(), nullptr);
        QVERIFY(!access.drawer()->isVisible());
        QCOMPARE(access.pollCount(), 0);
        QCOMPARE(access.replyCount(), 0);
        QVERIFY(!access.writeInProgress());
        QVERIFY(!w.isVisible());
    }

    void plotControllerOutlivesTheWindow()
    {
        TestEnv::installAllTables();
        QPointer<GraphDrawer> drawer;
        {
            ModalAnswerer answerer;
            MainWindow w;
            drawer = MainWindowTestAccess(w).drawer();
        }
        // The drawer has no parent, so destroying the window does not delete it; the QPointer
        // would be null otherwise. Nothing else here frees it, hence the delete.
        QVERIFY(drawer);
        delete drawer.data();
    }

    void languageChangePutsBackFormTexts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("putsBack");
        // The other events reach the same window but must leave the form's texts alone.
        QTest::newRow("language change") << int(QEvent::LanguageChange) << true;
        QTest::newRow("font change") << int(QEvent::FontChange) << false;
        QTest::newRow("style change") << int(QEvent::StyleChange) << false;
        QTest::newRow("window state change") << int(QEvent::WindowStateChange) << false;
    }

    void languageChangePutsBackFormTexts()
    {
        QFETCH(int, type);
        QFETCH(bool, putsBack);
        TestEnv::installAllTables();
        ModalAnswerer answerer;
        MainWindow w;
        MainWindowForm* form = MainWindowTestAccess(w).form();
        form->lineEdiSlaveAddr->setText(QStringLiteral("17"));
        form->pushButtonOpenPort->setText(QStringLiteral("Отключиться"));
        form->label_counter_state->setText(QStringLiteral("Счетчик: 3/2"));
        form->tableCfg->item(2, 2)->setText(QStringLiteral("5"));

        QEvent event(static_cast<QEvent::Type>(type));
        // Delivered synchronously, so the texts can be compared at once.
        QCoreApplication::sendEvent(&w, &event);
        // The typed address stays; the connect button tells the link's state, closed here.
        QCOMPARE(form->lineEdiSlaveAddr->text(), QStringLiteral("17"));
        QCOMPARE(form->pushButtonOpenPort->text(),
                 putsBack ? QStringLiteral("Подключиться") : QStringLiteral("Отключиться"));
        QCOMPARE(form->label_counter_state->text(),
                 putsBack ? QStringLiteral("Счетчик: ") : QStringLiteral("Счетчик: 3/2"));
        QCOMPARE(form->tableCfg->item(2, 2)->text(), QStringLiteral("5"));
        QCOMPARE(form->tableCfg->item(0, 3)->text(), QStringLiteral("Выбор"));
        QCOMPARE(w.windowTitle(), QStringLiteral("РЗ40-Сервис"));
    }
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
