/*
 * Drives the macros menu of the main form through a test rig and checks which dialogs each entry
 * shows and which bytes reach the port. Handlers for the menu and its dialogs are queued first,
 * then the button is clicked; each handler records a one-line description of its dialog before
 * answering it. The tests compare those descriptions and the sent bytes with the expected ones,
 * with the port open and with it closed.
 */
#include "testenv.h"
#include "uartrig.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QtTest>

namespace {

// The order matters: a position here is the entry number that runMacro and the data rows use, so
// entry 3 is the data request.
const QStringList entryTexts{
    QStringLiteral("Начать измерение..."),    QStringLiteral("Изменить динамических диапазон"),
    QStringLiteral("Изменить скорость обмена"), QStringLiteral("Запросить данные"),
    QStringLiteral("Запросить конфигурацию"),  QStringLiteral("Перезагрузить изделие"),
    QStringLiteral("Сбросить конфигурацию"),   QStringLiteral("Сбросить до заводских"),
};

// "title | label | item list @ preselected index" or "title | label | start [min..max] step".
QString describe(QInputDialog* dialog)
{
    const QString head = dialog->windowTitle() + QStringLiteral(" | ") + dialog->labelText() + QStringLiteral(" | ");
    if (dialog->inputMode() == QInputDialog::IntInput)
        return head + QStringLiteral("%1 [%2..%3] step %4")
                          .arg(dialog->intValue())
                          .arg(dialog->intMinimum())
                          .arg(dialog->intMaximum())
                          .arg(dialog->intStep());
    const QStringList items = dialog->comboBoxItems();
    // The index is that of the current text, so X,Y,Z,A with Z selected ends in "@ 2"; a text
    // missing from the list would give -1.
    return head + items.join(QLatin1Char(',')) + QStringLiteral(" @ %1").arg(items.indexOf(dialog->textValue()))
           + (dialog->isComboBoxEditable() ? QStringLiteral(" editable") : QString());
}

// "title | text | question or warning".
QString describe(QMessageBox* box)
{
    // Exactly these two buttons must be present. Any other set adds a suffix to the description,
    // which makes the comparison with the expected text fail.
    const bool yesNo = box->standardButtons() == (QMessageBox::Yes | QMessageBox::No);
    return box->windowTitle() + QStringLiteral(" | ") + box->text() + QStringLiteral(" | ")
           + (box->icon() == QMessageBox::Question ? QStringLiteral("question") : QStringLiteral("warning"))
           + (yesNo ? QString() : QStringLiteral(" (not Yes/No)"));
}

// Answers one dialog: "ok", "cancel", "ok:<value>", "cancel:<value>" for input dialogs
// (the value typed first), "yes", "no" or "escape" for message boxes.
void answer(QWidget* widget, const QString& how)
{
    // "ok:10" splits into action "ok" and value "10". A plain "ok" leaves the value empty, and the
    // dialog then keeps what it had preselected.
    const QString action = how.section(QLatin1Char(':'), 0, 0);
    const QString value = how.section(QLatin1Char(':'), 1);
    if (auto* dialog = qobject_cast<QInputDialog*>(widget)) {
        if (!value.isEmpty() && dialog->inputMode() == QInputDialog::IntInput)
            dialog->setIntValue(value.toInt());
        else if (!value.isEmpty())
            dialog->setTextValue(value);
        // The value is already set at this point, so "cancel:20" rejects a dialog that holds 20.
        // Any action other than "ok" rejects.
        action == QStringLiteral("ok") ? dialog->accept() : dialog->reject();
    } else if (auto* box = qobject_cast<QMessageBox*>(widget)) {
        // Escape is sent as a key press and not as a button click, so the box itself decides what
        // the key means.
        if (action == QStringLiteral("escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(action == QStringLiteral("yes") ? QMessageBox::Yes : QMessageBox::No)->click();
    }
}

} // namespace

// The dialogs list collects descriptions in the order of appearance. It belongs to the test object
// and not to a rig, so init has to empty it before each test and each data row.
class MacrosTest : public QObject
{
    Q_OBJECT

    QStringList dialogs;

    // Opens the menu with its button and picks entry `entry` (0 for the first macro), the
    // following dialogs answered in turn.
    void runMacro(UartRig& rig, int entry, const QStringList& answers)
    {
        // The menu handler goes in first, followed by one handler per answer. All must be queued
        // before the click at the end, because callers read the results as soon as runMacro
        // returns.
        rig.answerer.enqueue([entry](QWidget* popup) {
            auto* menu = qobject_cast<QMenu*>(popup);
            // A failure here returns from the lambda only; runMacro itself carries on.
            QVERIFY(menu);
            // Chosen from the menu's own loop, so that the answerer keeps running.
            QTimer::singleShot(0, menu, [menu, entry] {
                // Action 0 is the section title, so entry 0 is action 1 and entry 7 is action 8.
                // Return then triggers the active action.
                menu->setActiveAction(menu->actions().at(1 + entry));
                QTest::keyClick(menu, Qt::Key_Return);
            });
        });
        for (const QString& how : answers) {
            // The answer is captured by value because the handler runs later, and one whose dialog
            // never appears can outlive the loop and its list.
            rig.answerer.enqueue([this, how](QWidget* widget) {
                if (auto* dialog = qobject_cast<QInputDialog*>(widget))
                    dialogs << describe(dialog);
                else if (auto* box = qobject_cast<QMessageBox*>(widget))
                    dialogs << describe(box);
                else
                    dialogs << QStringLiteral("unexpected %1").arg(widget->metaObject()->className());
                // Answering comes after describing, so the record shows the starting state: with
                // "ok:10" the time dialog is still listed with the value 1.
                answer(widget, how);
            });
        }
        rig.form()->pushButton_macros->click();
    }

private slots:
    void initTestCase()
    {
        TestEnv::resetAppDir();
        TestEnv::installAllTables();
    }
    void init() { dialogs.clear(); }

    void menuListsTheMacros()
    {
        UartRig rig;
        QVERIFY(rig.start());
        QStringList texts;
        bool sectionFirst = false;
        int shortcuts = 0;
        // Fills the locals while the click below is being handled, then closes the menu without
        // choosing an entry, so no dialog should follow.
        rig.answerer.enqueue([&](QWidget* popup) {
            const QList<QAction*> actions = popup->actions();
            // A menu section is a separator action that carries text, which is why the title also
            // comes first in the collected texts.
            sectionFirst = !actions.isEmpty() && actions.first()->isSeparator();
            for (QAction* action : actions) {
                texts << action->text();
                shortcuts += action->shortcut().isEmpty() ? 0 : 1;
            }
            popup->close();
        });
        rig.form()->pushButton_macros->click();
        QVERIFY(sectionFirst);
        QCOMPARE(texts, QStringList{QStringLiteral("Макросы")} + entryTexts);
        QCOMPARE(shortcuts, 0);
        QVERIFY(dialogs.isEmpty());
        QVERIFY(rig.answerer.messages().isEmpty());
    }

    void macroSendsItsCommand_data()
    {
        // Each row gives the menu entry, the index to select in comboBox_EOF, the answers in
        // order, the expected descriptions and the expected bytes. Empty bytes mean that nothing
        // may be sent.
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("eof");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QByteArray>("bytes");

        const QString axis = QStringLiteral("Ось измерения | Выберите ось: | X,Y,Z,A @ 2");
        const QString time = QStringLiteral("Время измерения | Введите время (сек): | 1 [1..30] step 1");
        QTest::newRow("start: preselected axis, start time")
            << 0 << 2 << QStringList{"ok", "ok"} << QStringList{axis, time} << QByteArray(":DATA_START Z 1\n");
        // The command ends in a line feed whatever the terminator box says: index 0 here and index
        // 3 further down expect the same ending.
        QTest::newRow("start: axis Y, 10 s, no terminator chosen")
            << 0 << 0 << QStringList{"ok:Y", "ok:10"} << QStringList{axis, time} << QByteArray(":DATA_START Y 10\n");
        // Cancelling the time does not cancel the command. The typed 20 is discarded and the start
        // value 1 is sent with axis A.
        QTest::newRow("start: time cancelled after typing 20")
            << 0 << 3 << QStringList{"ok:A", "cancel:20"} << QStringList{axis, time} << QByteArray(":DATA_START A 1\n");
        // Cancelling the axis suppresses the command, yet the time dialog still appears and needs
        // its own answer.
        QTest::newRow("start: axis cancelled, time still asked")
            << 0 << 2 << QStringList{"cancel", "ok:5"} << QStringList{axis, time} << QByteArray();

        const QString range = QStringLiteral("Динамический диапазон | Выберите диапазон: | 2,4,8,16,32,64 @ 3");
        QTest::newRow("range: preselected") << 1 << 2 << QStringList{"ok"} << QStringList{range}
                                            << QByteArray(":G_CHANGE 16\n");
        QTest::newRow("range: 64, CRLF chosen") << 1 << 3 << QStringList{"ok:64"} << QStringList{range}
                                                << QByteArray(":G_CHANGE 64\n");
        QTest::newRow("range: cancel") << 1 << 2 << QStringList{"cancel"} << QStringList{range} << QByteArray();

        const QString baud =
            QStringLiteral("Скорость обмена | Выберите скорость (от 100 до 2 000 000): | 115200 [100..2000000] step 100");
        QTest::newRow("baudrate: start value") << 2 << 2 << QStringList{"ok"} << QStringList{baud}
                                               << QByteArray(":BAUDRATE_CHANGE 115200\n");
        // The label writes the limit with spaces, 2 000 000, while the command must carry plain
        // digits.
        QTest::newRow("baudrate: 2000000, no grouping") << 2 << 0 << QStringList{"ok:2000000"} << QStringList{baud}
                                                        << QByteArray(":BAUDRATE_CHANGE 2000000\n");
        QTest::newRow("baudrate: cancel") << 2 << 2 << QStringList{"cancel"} << QStringList{baud} << QByteArray();

        // These three entries ask nothing, so both the answers and the descriptions are empty.
        QTest::newRow("request data") << 3 << 0 << QStringList{} << QStringList{} << QByteArray(":DATA_SEND\n");
        QTest::newRow("request config") << 4 << 3 << QStringList{} << QStringList{} << QByteArray(":CONFIG_GET\n");
        QTest::newRow("reboot") << 5 << 4 << QStringList{} << QStringList{} << QByteArray(":DEVICE_RESET\n");

        const QString reset = QStringLiteral(
            "Подтверждение | Вы уверены, что хотите сбросить конфигурацию устройства? | question");
        QTest::newRow("reset config: yes") << 6 << 1 << QStringList{"yes"} << QStringList{reset}
                                           << QByteArray(":CONFIG_DEFAULT\n");
        QTest::newRow("reset config: no") << 6 << 2 << QStringList{"no"} << QStringList{reset} << QByteArray();
        // Escape must count as No, just as in the factory reset rows.
        QTest::newRow("reset config: escape") << 6 << 2 << QStringList{"escape"} << QStringList{reset} << QByteArray();

        const QString factory = QStringLiteral(
            "Внимание! | Это действие сбросит устройство до заводских настроек!\nВсе текущие параметры будут "
            "потеряны.\n\nПродолжить? | warning");
        QTest::newRow("factory reset: yes") << 7 << 0 << QStringList{"yes"} << QStringList{factory}
                                            << QByteArray(":FACTORY_RESET\n");
        QTest::newRow("factory reset: no") << 7 << 2 << QStringList{"no"} << QStringList{factory} << QByteArray();
        QTest::newRow("factory reset: escape") << 7 << 2 << QStringList{"escape"} << QStringList{factory}
                                               << QByteArray();
    }
    void macroSendsItsCommand()
    {
        QFETCH(int, entry);
        QFETCH(int, eof);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, shown);
        QFETCH(QByteArray, bytes);
        UartRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.open());
        rig.form()->comboBox_EOF->setCurrentIndex(eof);
        runMacro(rig, entry, answers);
        QCOMPARE(dialogs, shown);
        QCOMPARE(rig.sentBeforeMarker(), bytes);
        // Nothing is echoed, and the console port keeps its speed.
        QVERIFY(rig.consoleLines().isEmpty());
        // This also holds for the row that sends 2000000: the command goes out to the device while
        // the local port stays at 115200.
        QCOMPARE(rig.port()->baudRate(), 115200);
    }

    void macrosWithThePortClosedChangeNothing()
    {
        UartRig rig;
        QVERIFY(rig.start());
        // Entries 3 to 5 show no dialog, so they get no answers.
        for (int entry = 3; entry <= 5; ++entry)
            runMacro(rig, entry, {});
        runMacro(rig, 1, {"ok"});
        runMacro(rig, 7, {"yes"});
        // The range and factory reset entries still ask their questions with the port closed, and
        // even a confirmed answer must have no effect.
        QCOMPARE(dialogs.size(), 2);
        QVERIFY(rig.consoleLines().isEmpty());
        QCOMPARE(rig.statusMessage(), QString());
        QCOMPARE(rig.form()->pushButtonOpenPort->text(), QStringLiteral("Подключиться"));
        // One of the two dialogs is an input dialog and the other the factory reset box, so a
        // count of one leaves no room for an extra message about the closed port.
        QCOMPARE(rig.answerer.messages().size(), 1);
        // Nothing was kept back for a later open.
        QVERIFY(rig.open());
        // The five commands chosen while the port was closed must not turn up after opening it.
        QCOMPARE(rig.sentBeforeMarker(), QByteArray());
    }
};

QTEST_MAIN(MacrosTest)
#include "tst_macros.moc"
