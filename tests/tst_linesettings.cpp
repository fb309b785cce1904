/*
 * Drives a MainWindow through its settings menu and checks what each choice does to the stored
 * line settings, the check marks and an open link. The helpers address an entry by submenu and
 * entry position, trigger its action as a click would, and read the result back through
 * MainWindowTestAccess. Tests without a link build a bare window, while those with one use UartRig
 * or LinkRig, which must be started before they are opened or connected. Modal dialogs are
 * answered by handlers queued before the triggering choice. The last test switches the interface
 * language twice and checks that the rebuilt menus keep their state.
 */
#include "linkrig.h"
#include "testenv.h"
#include "uartrig.h"

#include <QAction>
#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include <functional>

using LineSettings = MainWindowTestAccess::LineSettings;

namespace {

// Positions of the submenus inside the settings menu. They index the list from submenus() and the
// one from checkedEntries(), so they must follow the menu's order.
constexpr int Baudrate = 0;
constexpr int DataBits = 1;
constexpr int Parity = 2;
constexpr int StopBits = 3;
constexpr int Protocol = 4;
// Position of the custom entry in the baud rate submenu, right after the 18 fixed rates at 0 to
// 17. Adding or removing a rate shifts this number and the positions used in the data rows.
constexpr int CustomEntry = 18;
// Function code 3 is Modbus "read holding registers"; the link tests use it to pick out the
// configuration reads among the requests.
constexpr int ReadHolding = 3;

// The fields run baud rate, data bits, parity, stop bits, protocol. Parity and stop bits hold
// QSerialPort enum values, not menu positions.
const LineSettings Defaults{115200, 8, 0, 1, MainWindow::ModbusRtu};

// Reads the menu afresh on each call, so after a language switch it returns the rebuilt submenus
// rather than stale pointers. An action without a submenu would add a null pointer.
QList<QMenu*> submenus(MainWindow& window)
{
    QList<QMenu*> menus;
    for (QAction* action : MainWindowTestAccess(window).form()->menuSettings->actions())
        menus << action->menu();
    return menus;
}

// The submenu position must exist, since its pointer is dereferenced at once. An entry position
// out of range gives null, because QList::value() returns a default value there.
QAction* entry(MainWindow& window, int submenu, int index)
{
    return submenus(window).value(submenu)->actions().value(index);
}

// A failed QVERIFY returns only from this helper; the calling test is marked as failed but runs on
// to its next check.
void choose(MainWindow& window, int submenu, int index)
{
    QAction* action = entry(window, submenu, index);
    QVERIFY(action);
    action->trigger();
}

QStringList texts(const QList<QAction*>& actions)
{
    QStringList result;
    for (QAction* action : actions)
        result << action->text();
    return result;
}

// The checked entry of each submenu, by position.
QList<int> checkedEntries(MainWindow& window)
{
    // One number per submenu: -1 when nothing is checked, the position when one entry is, and -2
    // when two are. At start the list reads 10, 3, 0, 0, 0.
    QList<int> checked;
    for (QMenu* menu : submenus(window)) {
        int index = -1;
        const QList<QAction*> actions = menu->actions();
        for (int i = 0; i < actions.size(); ++i) {
            if (actions.at(i)->isChecked())
                index = index < 0 ? i : -2;
        }
        checked << index;
    }
    return checked;
}

// Picks the language by its visible text in the third menu of the menu bar. A text that matches no
// entry changes nothing.
void switchLanguage(MainWindow& window, const QString& entryText)
{
    QMenu* languageMenu = window.menuBar()->actions().at(2)->menu();
    for (QAction* action : languageMenu->actions()) {
        if (action->text() == entryText)
            action->trigger();
    }
    QCoreApplication::sendPostedEvents();
    // Objects released with deleteLater() are not destroyed by the plain call above when no event
    // loop is running, so their events are sent explicitly. Without this the old menus could still
    // exist when the caller checks for them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Answers the custom baud-rate dialog: records it, then types `value` and presses OK, or
// cancels when `value` is negative.
ModalAnswerer::Handler answerCustomDialog(QStringList& seen, int value)
{
    // The list is captured by reference and must outlive the handler; the value is copied.
    return [&seen, value](QWidget* widget) {
        auto* dialog = qobject_cast<QInputDialog*>(widget);
        if (!dialog) {
            // An unexpected widget is recorded and closed, so the caller's comparison of the list
            // fails instead of the test hanging on an open dialog.
            seen << QStringLiteral("not an input dialog");
            widget->close();
            return;
        }
        // The dialog is described before it is touched, so the text holds its opening value. At
        // the defaults it ends in "|115200|50..4000000/50": value, range and step.
        seen << QStringLiteral("%1|%2|%3|%4..%5/%6")
                    .arg(dialog->windowTitle(), dialog->labelText())
                    .arg(dialog->intValue())
                    .arg(dialog->intMinimum())
                    .arg(dialog->intMaximum())
                    .arg(dialog->intStep());
        if (value < 0) {
            dialog->reject();
            return;
        }
        // QInputDialog clamps the value to its range, so 10 becomes 50. The step affects only the
        // spin arrows, which is why 12345 is accepted unchanged.
        dialog->setIntValue(value);
        dialog->accept();
    };
}

} // namespace

// Lets a failed QCOMPARE print both settings. It stays outside the unnamed namespace so that
// argument-dependent lookup finds it, and QCOMPARE frees the returned string.
char* toString(const LineSettings& s)
{
    return QTest::toString(QStringLiteral("%1 baud, %2 data bits, parity %3, stop bits %4, protocol %5")
                               .arg(s.baudRate)
                               .arg(s.dataBits)
                               .arg(s.parity)
                               .arg(s.stopBits)
                               .arg(int(s.protocol)));
}

// Needed to carry the struct in a QVariant, which is how a test data column stores it and QFETCH
// reads it.
Q_DECLARE_METATYPE(LineSettings)

class LineSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so the error type is known to the meta-type system by name
    // before any Modbus device exists.
    void initTestCase() { qRegisterMetaType<QModbusDevice::Error>(); }

    // Qt Test calls this before each data row too, not just once per test function, so every row
    // repeats both steps.
    void init()
    {
        TestEnv::resetAppDir();
        TestEnv::installAllTables();
    }

    void submenusAtStart_data()
    {
        QTest::addColumn<int>("submenu");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("checked");
        // The last number in a row is the entry checked at start. Here 10 is 115200, the same
        // entry that carries the default mark in its text.
        QTest::newRow("baud rate") << Baudrate << "Скорость обмена"
                                   << QStringList{"300",    "600",    "1200",    "2400",    "4800",
                                                  "9600",   "19200",  "38400",   "57600",   "74880",
                                                  "115200 (по умолчанию)",     "230400",  "250000",
                                                  "460800", "500000", "921600",  "1000000", "2000000",
                                                  QStringLiteral("Пользовательская\u2026")}
                                   << 10;
        QTest::newRow("data bits") << DataBits << "Количество битов данных"
                                   << QStringList{"5", "6", "7", "8 (по умолчанию)"} << 3;
        QTest::newRow("parity") << Parity << "Контроль четности"
                                << QStringList{"Без контроля (по умолчанию)", "Четность", "Нечетность"} << 0;
        QTest::newRow("stop bits") << StopBits << "Количество стоп битов"
                                   << QStringList{"1 (по умолчанию)", "1.5", "2"} << 0;
        QTest::newRow("protocol") << Protocol << "Протокол" << QStringList{"Modbus RTU (по умолчанию)", "UART"} << 0;
    }
    void submenusAtStart()
    {
        QFETCH(int, submenu);
        QFETCH(QString, title);
        QFETCH(QStringList, entries);
        QFETCH(int, checked);
        // Declared before the window, so it is destroyed after it.
        ModalAnswerer answerer;
        MainWindow window;
        QCOMPARE(submenus(window).size(), 5);
        QMenu* menu = submenus(window).at(submenu);
        QVERIFY(menu);
        QCOMPARE(menu->title(), title);
        const QList<QAction*> actions = menu->actions();
        QCOMPARE(texts(actions), entries);
        QCOMPARE(checkedEntries(window).at(submenu), checked);
        // The entries of a submenu must share one exclusive group, which is what moves the check
        // mark. The window, not the submenu, is the group's parent, so deleting a menu does not by
        // itself remove its group.
        QActionGroup* group = actions.first()->actionGroup();
        QVERIFY(group);
        QVERIFY(group->isExclusive());
        QCOMPARE(group->parent(), &window);
        for (QAction* action : actions) {
            QVERIFY(action->isCheckable());
            QVERIFY(action->shortcut().isEmpty());
            QCOMPARE(action->actionGroup(), group);
        }
        QCOMPARE(MainWindowTestAccess(window).lineSettings(), Defaults);
    }

    // Each step is a (submenu, entry) pair, chosen in turn with no link open.
    void choosingEntriesStoresTheFields_data()
    {
        QTest::addColumn<QList<QPoint>>("steps");
        QTest::addColumn<LineSettings>("expected");
        // Changes a copy of the defaults, so a row names only the field it expects to differ and
        // the others are checked to be untouched.
        const auto with = [](std::function<void(LineSettings&)> change) {
            LineSettings s = Defaults;
            change(s);
            return s;
        };
        QTest::newRow("9600") << QList<QPoint>{{Baudrate, 5}} << with([](LineSettings& s) { s.baudRate = 9600; });
        QTest::newRow("300") << QList<QPoint>{{Baudrate, 0}} << with([](LineSettings& s) { s.baudRate = 300; });
        QTest::newRow("2000000") << QList<QPoint>{{Baudrate, 17}}
                                 << with([](LineSettings& s) { s.baudRate = 2000000; });
        QTest::newRow("74880 then the default")
            << QList<QPoint>{{Baudrate, 9}, {Baudrate, 10}} << Defaults;
        QTest::newRow("5 data bits") << QList<QPoint>{{DataBits, 0}} << with([](LineSettings& s) { s.dataBits = 5; });
        QTest::newRow("6 data bits") << QList<QPoint>{{DataBits, 1}} << with([](LineSettings& s) { s.dataBits = 6; });
        QTest::newRow("7 data bits") << QList<QPoint>{{DataBits, 2}} << with([](LineSettings& s) { s.dataBits = 7; });
        QTest::newRow("5 then 8 data bits") << QList<QPoint>{{DataBits, 0}, {DataBits, 3}} << Defaults;
        // Even is the second entry but is stored as 2, and odd as 3, matching
        // QSerialPort::EvenParity and OddParity; the value 1 is not used there.
        QTest::newRow("even") << QList<QPoint>{{Parity, 1}} << with([](LineSettings& s) { s.parity = 2; });
        QTest::newRow("odd") << QList<QPoint>{{Parity, 2}} << with([](LineSettings& s) { s.parity = 3; });
        QTest::newRow("odd then none") << QList<QPoint>{{Parity, 2}, {Parity, 0}} << Defaults;
        // The stored number is QSerialPort::OneAndHalfStop, which is 3, while 2 means two stop
        // bits. Menu order and stored values therefore differ.
        QTest::newRow("1.5 stop bits") << QList<QPoint>{{StopBits, 1}} << with([](LineSettings& s) { s.stopBits = 3; });
        QTest::newRow("2 stop bits") << QList<QPoint>{{StopBits, 2}} << with([](LineSettings& s) { s.stopBits = 2; });
        QTest::newRow("2 then 1 stop bit") << QList<QPoint>{{StopBits, 2}, {StopBits, 0}} << Defaults;
        QTest::newRow("UART") << QList<QPoint>{{Protocol, 1}}
                              << with([](LineSettings& s) { s.protocol = MainWindow::UartRaw; });
        QTest::newRow("UART then Modbus") << QList<QPoint>{{Protocol, 1}, {Protocol, 0}} << Defaults;
        QTest::newRow("one of each")
            << QList<QPoint>{{Baudrate, 7}, {DataBits, 2}, {Parity, 1}, {StopBits, 2}, {Protocol, 1}}
            << LineSettings{38400, 7, 2, 2, MainWindow::UartRaw};
    }
    void choosingEntriesStoresTheFields()
    {
        QFETCH(QList<QPoint>, steps);
        QFETCH(LineSettings, expected);
        ModalAnswerer answerer;
        MainWindow window;
        MainWindowTestAccess access(window);
        // The expected marks start from the real ones, and each step overwrites only its own
        // submenu. The "one of each" row turns 10, 3, 0, 0, 0 into 7, 2, 1, 2, 1, so a choice that
        // disturbed another submenu would show.
        QList<int> checked = checkedEntries(window);
        for (const QPoint& step : steps) {
            choose(window, step.x(), step.y());
            checked[step.x()] = step.y();
        }
        QCOMPARE(access.lineSettings(), expected);
        QCOMPARE(checkedEntries(window), checked);
        // With no link open nothing is opened or closed.
        QVERIFY(!access.serialPort()->isOpen());
        QCOMPARE(access.modbusDevice()->state(), QModbusDevice::UnconnectedState);
        QVERIFY(answerer.messages().isEmpty());
    }

    void customBaudrateDialog_data()
    {
        // In "before", -1 means no rate is chosen first, otherwise it is an entry position. In
        // "answer", a negative number cancels the dialog. "stored" is the rate expected
        // afterwards.
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("stored");
        QTest::newRow("OK at start") << -1 << 250 << 250;
        QTest::newRow("OK with the top") << -1 << 4000000 << 4000000;
        QTest::newRow("below the range is held at its bottom") << -1 << 10 << 50;
        QTest::newRow("cancel keeps the rate") << -1 << -1 << 115200;
        QTest::newRow("opens with the chosen rate") << 5 << 12345 << 12345;
        QTest::newRow("cancel keeps the chosen rate") << 5 << -1 << 9600;
    }
    void customBaudrateDialog()
    {
        QFETCH(int, before);
        QFETCH(int, answer);
        QFETCH(int, stored);
        ModalAnswerer answerer;
        MainWindow window;
        MainWindowTestAccess access(window);
        if (before >= 0)
            choose(window, Baudrate, before);
        // Taken before the dialog opens, because the dialog must start from the rate stored at
        // that moment: 115200 at start, or 9600 after entry 5.
        const int initial = access.lineSettings().baudRate;
        QStringList seen;
        // Queued before the choice, since the checks follow right after it and need the dialog
        // already answered.
        answerer.enqueue(answerCustomDialog(seen, answer));
        choose(window, Baudrate, CustomEntry);
        // Comparing the whole list also proves that exactly one dialog appeared.
        QCOMPARE(seen, QStringList{QStringLiteral("Своя скорость|Введите Baudrate, бод:|%1|50..4000000/50").arg(initial)});
        QCOMPARE(access.lineSettings().baudRate, stored);
        // This holds for the cancel rows too: the rate stays as it was, yet the check mark moves
        // to the custom entry.
        QCOMPARE(checkedEntries(window).at(Baudrate), CustomEntry);
    }

    void baudRateReachesAnOpenConsolePort_data()
    {
        QTest::addColumn<int>("index");
        // Used only in the rows that choose the custom entry, where -1 cancels the dialog. In the
        // other rows it is a filler.
        QTest::addColumn<int>("custom");
        QTest::addColumn<int>("rate");
        QTest::newRow("38400") << 7 << -1 << 38400;
        QTest::newRow("the checked rate again") << 10 << -1 << 115200;
        QTest::newRow("custom OK") << CustomEntry << 57600 << 57600;
        QTest::newRow("custom cancelled") << CustomEntry << -1 << 115200;
    }
    void baudRateReachesAnOpenConsolePort()
    {
        QFETCH(int, index);
        QFETCH(int, custom);
        QFETCH(int, rate);
        UartRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.open());
        QCOMPARE(rig.port()->baudRate(), 115200);
        QStringList seen;
        if (index == CustomEntry)
            rig.answerer.enqueue(answerCustomDialog(seen, custom));
        choose(*rig.window, Baudrate, index);
        QCOMPARE(rig.access().lineSettings().baudRate, rate);
        QCOMPARE(rig.port()->baudRate(), rate);
        // QSerialPort keeps a rate for each direction, so both are checked. The port must take the
        // new rate while staying open.
        QCOMPARE(rig.port()->baudRate(QSerialPort::Input), rate);
        QCOMPARE(rig.port()->baudRate(QSerialPort::Output), rate);
        QVERIFY(rig.port()->isOpen());
    }

    void framingReachesTheConsolePortAtTheNextOpen()
    {
        UartRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.open());
        choose(*rig.window, DataBits, 2);
        choose(*rig.window, Parity, 1);
        choose(*rig.window, StopBits, 2);
        // The three choices are stored, but the open port still runs with 8 data bits, no parity
        // and one stop bit. Unlike the baud rate, framing is not applied to a live port.
        QCOMPARE(rig.port()->dataBits(), QSerialPort::Data8);
        QCOMPARE(rig.port()->parity(), QSerialPort::NoParity);
        QCOMPARE(rig.port()->stopBits(), QSerialPort::OneStop);
        // With the port open, this click closes it; the next open then picks up the stored
        // framing.
        rig.clickConnect();
        QVERIFY(!rig.port()->isOpen());
        QVERIFY(rig.open());
        QCOMPARE(rig.port()->dataBits(), QSerialPort::Data7);
        QCOMPARE(rig.port()->parity(), QSerialPort::EvenParity);
        QCOMPARE(rig.port()->stopBits(), QSerialPort::TwoStop);
    }

    void modbusBaudRateWaitsForTheNextConnect()
    {
        LinkRig rig;
        QVERIFY(rig.start());
        rig.clickConnect();
        QVERIFY(rig.connected());
        choose(*rig.window, Baudrate, 5);
        QVERIFY(rig.connected());
        // The live connection keeps the rate it was made with, while the stored setting is already
        // 9600. The choice must not drop the link either.
        QCOMPARE(rig.access().modbusDevice()->connectionParameter(QModbusDevice::SerialBaudRateParameter).toInt(),
                 115200);
        QCOMPARE(rig.access().lineSettings().baudRate, 9600);
    }

    void uartEntryMovesAConnectedModbusLinkToTheConsole()
    {
        LinkRig rig;
        QVERIFY(rig.start());
        rig.clickConnect();
        QVERIFY(rig.connected());
        choose(*rig.window, Protocol, 1);
        // Checked without waiting, so the Modbus link must be down and the console port open by
        // the time the choice returns.
        QVERIFY(!rig.connected());
        QSerialPort* port = rig.access().serialPort();
        QVERIFY(port->isOpen());
        // The console must take over the same port that the Modbus link used, at the stored rate.
        QCOMPARE(port->portName(), rig.device.portName());
        QCOMPARE(port->baudRate(), 115200);
        QCOMPARE(rig.access().lineSettings().protocol, MainWindow::UartRaw);
        // The connect button keeps what its own last click set.
        QCOMPARE(rig.form()->pushButtonOpenPort->text(), QStringLiteral("Отключиться"));
        QVERIFY(rig.answerer.messages().isEmpty());
    }

    void modbusEntryMovesAnOpenConsoleToModbus()
    {
        LinkRig rig;
        QVERIFY(rig.start());
        // Chosen with no link open, so the click that follows opens the console rather than a
        // Modbus connection.
        choose(*rig.window, Protocol, 1);
        rig.clickConnect();
        QSerialPort* port = rig.access().serialPort();
        QVERIFY(port->isOpen());
        choose(*rig.window, Protocol, 0);
        // The pointer fetched before the switch is used again here, so this relies on the window
        // keeping the same port object and only closing it.
        QVERIFY(!port->isOpen());
        QVERIFY(rig.connected());
        QCOMPARE(rig.access().modbusDevice()->connectionParameter(QModbusDevice::SerialPortNameParameter).toString(),
                 rig.device.portName());
        QCOMPARE(rig.access().lineSettings().protocol, MainWindow::ModbusRtu);
        // The connect reads the configuration as any connect does.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.requests(ReadHolding, 0).isEmpty(), 5000);
    }

    void theCurrentProtocolAgainMovesNoLink_data()
    {
        QTest::addColumn<bool>("uart");
        QTest::newRow("Modbus connected, Modbus chosen") << false;
        QTest::newRow("console open, UART chosen") << true;
    }
    void theCurrentProtocolAgainMovesNoLink()
    {
        QFETCH(bool, uart);
        LinkRig rig;
        QVERIFY(rig.start());
        if (uart)
            choose(*rig.window, Protocol, 1);
        // Opens whichever link the current protocol calls for; the two checks below confirm that
        // exactly one of them is up.
        rig.clickConnect();
        QCOMPARE(rig.access().serialPort()->isOpen(), uart);
        QCOMPARE(rig.connected(), !uart);
        // A Modbus connect reads the configuration twice: once, and again for the reported version.
        if (!uart)
            QTRY_VERIFY_WITH_TIMEOUT(rig.requests(ReadHolding, 0).size() >= 2, 5000);
        // Done only after both reads have arrived. A late second read would otherwise be counted
        // as a reconnect caused by the choice below.
        rig.device.clearRequests();
        choose(*rig.window, Protocol, uart ? 1 : 0);
        QCOMPARE(rig.access().serialPort()->isOpen(), uart);
        QCOMPARE(rig.connected(), !uart);
        // Runs the event loop for a while, so that a reconnect would have time to send its
        // configuration read before the list is checked.
        QTest::qWait(300);
        QVERIFY(rig.requests(ReadHolding, 0).isEmpty());
    }

    void rebuildKeepsTheCheckedEntries_data()
    {
        QTest::addColumn<QList<QPoint>>("steps");
        QTest::newRow("defaults") << QList<QPoint>{};
        QTest::newRow("one of each") << QList<QPoint>{{Baudrate, 5}, {DataBits, 1}, {Parity, 2}, {StopBits, 1},
                                                      {Protocol, 1}};
        QTest::newRow("custom rate, cancelled") << QList<QPoint>{{Baudrate, CustomEntry}};
    }
    void rebuildKeepsTheCheckedEntries()
    {
        QFETCH(QList<QPoint>, steps);
        ModalAnswerer answerer;
        MainWindow window;
        MainWindowTestAccess access(window);
        for (const QPoint& step : steps)
            choose(window, step.x(), step.y());
        const QList<int> checked = checkedEntries(window);
        const LineSettings settings = access.lineSettings();
        // QPointer turns null when its object is destroyed, which lets the end of the test see the
        // deletion without touching a dangling pointer.
        QList<QPointer<QMenu>> oldMenus;
        for (QMenu* menu : submenus(window))
            oldMenus << menu;

        switchLanguage(window, QStringLiteral("English"));
        // The extra parentheses around the list keep the macro from splitting it at the commas.
        QCOMPARE(texts(access.form()->menuSettings->actions()),
                 (QStringList{"Baudrate", "Data bits count", "Parity", "Stop bits count", "Protocol"}));
        QCOMPARE(entry(window, Baudrate, CustomEntry)->text(), QStringLiteral("Custom..."));
        QCOMPARE(checkedEntries(window), checked);
        QCOMPARE(access.lineSettings(), settings);

        // The second switch replaces the English menus as well, so the test covers repeated
        // rebuilding and not just the first one.
        switchLanguage(window, QStringLiteral("Русский"));
        QCOMPARE(submenus(window).first()->title(), QStringLiteral("Скорость обмена"));
        QCOMPARE(checkedEntries(window), checked);
        QCOMPARE(access.lineSettings(), settings);

        // The earlier builds are gone: five submenus and their five groups remain, beside
        // the language group.
        for (const QPointer<QMenu>& menu : oldMenus)
            QVERIFY(menu.isNull());
        // oldMenus tracks only the first build, so this count is what would reveal English menus
        // left behind.
        QCOMPARE(access.form()->menuSettings->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly).size(), 5);
        QCOMPARE(window.findChildren<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly).size(), 6);
        QVERIFY(answerer.messages().isEmpty());
    }
};

// Supplies main() with an application object and runs the private slots as tests. The moc output
// is included after the class because Q_OBJECT is used in a source file.
QTEST_MAIN(LineSettingsTest)
#include "tst_linesettings.moc"
