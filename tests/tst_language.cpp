/*
 * Checks that picking Russian or English in the Language menu changes the texts of a running
 * MainWindow: captions, register tables, plots, dialogs and error messages. Free helpers find the
 * menu entries and read texts, table names and exported files, and the test class builds the
 * window and compares before and after a switch. Tests without a device use the class's own window
 * and popup answerer, while those that need one create a local LinkRig and leave the class's pair
 * empty. The usual order is to prepare the table files, build the window, switch, then compare,
 * because the window starts in Russian and the files must be in place before they are loaded.
 */
#include "linkrig.h"
#include "plots/graphdrawer.h"
#include "testenv.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

// Modbus function code for reading holding registers. The tests pass it to LinkRig::requests()
// together with start address 0 to pick out the configuration reads from the rest of the traffic.
constexpr int ReadHolding = 3;
// Both names serve as the visible text and as the data() of the menu actions, and they stay the
// same in either interface language. That is why an entry can be looked up by them after a switch
// too.
const QString Russian = QStringLiteral("Русский");
const QString English = QStringLiteral("English");

// Finds the menu by position, third in the menu bar, so the helper depends on the order of the
// menus. value(2) yields a null pointer when there are fewer entries, so the window must have its
// full menu bar before this is called.
QMenu* languageMenu(MainWindow& window)
{
    return window.menuBar()->actions().value(2)->menu();
}

// Compares the whole text, case included, and returns null when no entry matches. switchLanguage()
// checks for that null, while direct callers rely on the entry being there.
QAction* languageEntry(MainWindow& window, const QString& text)
{
    for (QAction* action : languageMenu(window)->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Chooses a Language entry and lets the language-change event arrive.
void switchLanguage(MainWindow& window, const QString& text)
{
    QAction* action = languageEntry(window, text);
    // QVERIFY leaves just this helper on failure. The failure is recorded, but the calling test
    // runs on to its next statement.
    QVERIFY(action);
    action->trigger();
    // Qt passes a language change on to top-level widgets as a posted event. Without this flush a
    // caller that compares texts right away could still see the old ones, since no event loop runs
    // in between.
    QCoreApplication::sendPostedEvents();
}

// Taken by position as the last entry of the menu bar, because its text is one of those that
// change with the language.
QAction* aboutEntry(MainWindow& window)
{
    return window.menuBar()->actions().last();
}

// A text of the window: `what` is "text" (the object's text property), "title" (a menu's
// title), "tab" (the title of the page's tab), "itemN" (a combo box item), "captionN" (a
// table's row-0 cell), "submenuN" or "entryN:M" (the settings submenus).
QString textOf(MainWindow& window, const QString& object, const QString& what)
{
    // "window" and "aboutEntry" are names made up for the data rows and are handled before the
    // search by object name. For "window" the value of `what` plays no part.
    MainWindowForm* form = MainWindowTestAccess(window).form();
    if (object == QLatin1String("window"))
        return window.windowTitle();
    if (object == QLatin1String("aboutEntry"))
        return aboutEntry(window)->text();
    QObject* found = window.findChild<QObject*>(object);
    // A missing object gives a marker text instead of a crash, so the comparison in the test fails
    // and names the object.
    if (!found)
        return QStringLiteral("<no %1>").arg(object);
    // Picks up one or two numbers at the end of `what`. "item3" gives 3, "entry0:10" gives submenu
    // 0 and entry 10, and "tab" gives no match, in which case both captures are empty and convert
    // to 0.
    const QRegularExpressionMatch numbers = QRegularExpression(QStringLiteral("(\\d+)(?::(\\d+))?$")).match(what);
    const int number = numbers.captured(1).toInt();
    if (what == QLatin1String("text"))
        return found->property("text").toString();
    // This and the casts below are used without a null check, so a data row must pair `what` with
    // the right kind of object: "title" with a menu, "item" with a combo box, "caption" with a
    // table.
    if (what == QLatin1String("title"))
        return qobject_cast<QMenu*>(found)->title();
    if (what == QLatin1String("tab"))
        return form->tabWidget->tabText(form->tabWidget->indexOf(qobject_cast<QWidget*>(found)));
    if (what.startsWith(QLatin1String("item")))
        return qobject_cast<QComboBox*>(found)->itemText(number);
    if (what.startsWith(QLatin1String("caption")))
        return qobject_cast<QTableWidget*>(found)->item(0, number)->text();
    // Submenus and their entries are addressed by position in the settings menu, counted from 0,
    // so "entry4:0" is the first entry of the fifth submenu. `object` is still looked up first and
    // must name something that exists.
    const QList<QAction*> submenus = form->menuSettings->actions();
    if (what.startsWith(QLatin1String("submenu")))
        return submenus.value(number)->text();
    if (what.startsWith(QLatin1String("entry")))
        return submenus.value(number)->menu()->actions().value(numbers.captured(2).toInt())->text();
    return QStringLiteral("<unknown %1>").arg(what);
}

// Reads column 1 from row 1 downwards, because row 0 holds the column captions. The result thus
// has one name less than the table has rows.
QStringList namesColumn(QTableWidget* table)
{
    QStringList names;
    for (int row = 1; row < table->rowCount(); ++row)
        names << table->item(row, 1)->text();
    return names;
}

// `from` and `count` are line positions in the table file, not register addresses: (14, 14) takes
// the fifteenth to the twenty-eighth line. A file that ends earlier gives a shorter list, which
// then fails the comparison with the table.
QStringList namesInFile(const QString& fileName, int from, int count)
{
    QFile file(TestEnv::appPath(QStringLiteral("Tables/") + fileName));
    // An unreadable file yields a single marker entry, so it cannot be mistaken for a table that
    // has no names.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QStringLiteral("<unreadable>")};
    QStringList names;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Keeps what follows the first '=', further '=' signs included. "1=Service register" gives
    // "Service register", and a line without '=' gives an empty name.
    for (const QString& line : lines.mid(from, count))
        names << line.section(QLatin1Char('='), 1);
    return names;
}


// Files in an app folder whose whole name matches `pattern`.
QStringList exported(const QString& folder, const QString& pattern)
{
    // The anchors force a match of the whole name, so a file with an extra prefix or suffix is not
    // counted. `pattern` is a regular expression, which is why callers escape the dot of the
    // extension.
    const QRegularExpression re(QLatin1Char('^') + pattern + QLatin1Char('$'));
    QStringList found;
    for (const QString& name : QDir(TestEnv::appPath(folder)).entryList(QDir::Files)) {
        if (re.match(name).hasMatch())
            found << name;
    }
    return found;
}

// Regular expression for the bracketed part of an exported file's name, leading space included; "
// [12-34, 05.06.7890]" would match. Just the digits and separators are checked, not whether the
// values make sense, so the tests don't depend on the clock.
const QString Stamp = QStringLiteral(" \\[\\d\\d-\\d\\d, \\d\\d\\.\\d\\d\\.\\d{4}\\]");

// Compared as a whole with the help message, so the blank lines, including the two line breaks at
// the end, are part of the expectation. The breaks between the literals are not: the compiler
// joins the pieces into one string.
const char EnglishHelp[] =
    "To start the process of drawing the graph, you need to check the box in the \"Graph drawing in real time\" "
    "window.\n\n"
    "To select the measured value, you need to click on the drop-down list on the left side of the interface.\n\n"
    "To scale the graph by the signal range, you need to right-click (RMB) on the graph window and select "
    "\"Restore size\".\n\n"
    "To scale the graph by the X or Y axis, you need to hold down the right mouse button (RMB) and move the mouse "
    "horizontally (X axis) or vertically (Y axis).\n\n"
    "To scale the graph proportionally by the X and Y axis, you need to use the mouse wheel.\n\n"
    "To save the image in .png format, you need to right-click (RMB) on the graph window and select \"Save image "
    "in .png\".\n\n"
    "To save data in .csv format, right-click on the chart window and select \"Save data in .csv\".\n\n"
    "To clear the chart, right-click on the chart window and select \"Clear chart\".\n\n";

} // namespace

// Qt Test runs the private slots one after another and calls init() before and cleanup() after
// each test function, and for a data-driven test around each data row. A slot ending in _data
// supplies the rows for the slot of the same name. No window therefore outlives its row, and a
// switch made in one row can't influence the next.
class LanguageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ModalAnswerer> answerer;
    // Stays null until makeWindow() runs, and throughout the tests that use a LinkRig, which has a
    // window of its own. Declared after the answerer so that it is also destroyed first if the
    // members go without cleanup().
    std::unique_ptr<MainWindow> window;

    // Dereferences the window, so this and form() may be called only after makeWindow().
    MainWindowTestAccess access() const { return MainWindowTestAccess(*window); }
    MainWindowForm* form() const { return access().form(); }

    // The answerer is created first, so it already exists while the window is being constructed
    // and loads its tables. Tests that compare the number of messages count from this point.
    void makeWindow()
    {
        answerer = std::make_unique<ModalAnswerer>();
        window = std::make_unique<MainWindow>();
    }

    // Opens the plot's context menu and reads its entries, closing it with Escape.
    QStringList contextMenuEntries()
    {
        QStringList entries;
        // The handler must be queued before the click is sent, because sendEvent() delivers at
        // once and `entries` is returned straight afterwards. The handler also writes to that
        // local by reference, so it has to run before this method returns.
        answerer->enqueue([&entries](QWidget* popup) {
            for (QAction* action : popup->actions())
                entries << action->text();
            QTest::keyClick(popup, Qt::Key_Escape);
        });
        QCustomPlot* plot = form()->canvas;
        const QPoint pos(40, 30);
        // The menu is requested by the release of the right button. As in a real release, the
        // button is named as the cause but no longer listed among those held down. The event may
        // live on the stack because sendEvent(), unlike postEvent(), doesn't take ownership.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), QPointF(plot->mapToGlobal(pos)),
                            Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &release);
        return entries;
    }

private slots:
    // Several tests overwrite or delete a table file, and one puts a plain file where the Plots
    // folder belongs. Starting from a reset folder with the full set of tables keeps these changes
    // out of the tests that follow.
    void init()
    {
        TestEnv::resetAppDir();
        TestEnv::installAllTables();
    }

    // The window goes before the answerer, the reverse of their creation. The list of dialogs is
    // taken only afterwards, so a dialog that was destroyed along with the window is not in it and
    // can't be deleted twice; what is left, such as a dialog a test opened and did not close, is
    // deleted here.
    void cleanup()
    {
        window.reset();
        answerer.reset();
        qDeleteAll(TestEnv::visibleDialogs());
    }

    void languageMenuAtStart()
    {
        makeWindow();
        QCOMPARE(window->menuBar()->actions().value(2)->text(), QStringLiteral("Language"));
        const QList<QAction*> entries = languageMenu(*window)->actions();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0)->text(), Russian);
        QCOMPARE(entries.at(1)->text(), English);
        QCOMPARE(entries.at(0)->data().toString(), Russian);
        QCOMPARE(entries.at(1)->data().toString(), English);
        QVERIFY(entries.at(0)->isCheckable() && entries.at(1)->isCheckable());
        QVERIFY(entries.at(0)->isChecked());
        QVERIFY(!entries.at(1)->isChecked());
        // Exclusiveness belongs to the group, so it takes both checks: that the group is exclusive
        // and that the two entries share it. With that, ticking one entry unticks the other.
        QVERIFY(entries.at(0)->actionGroup() && entries.at(0)->actionGroup()->isExclusive());
        QCOMPARE(entries.at(1)->actionGroup(), entries.at(0)->actionGroup());
        QCOMPARE(access().language(), QStringLiteral("ru"));
    }

    void textsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("russian");
        QTest::addColumn<QString>("english");
        // Builds the row name from the object and `what`, for example "tab_config tab", so a
        // failure shows which text is wrong. The two keys are plain ASCII, while the texts need
        // UTF-8 for the Cyrillic.
        const auto row = [](const char* object, const char* what, const char* russian, const char* english) {
            QTest::addRow("%s %s", object, what) << QString::fromLatin1(object) << QString::fromLatin1(what)
                                                 << QString::fromUtf8(russian) << QString::fromUtf8(english);
        };
        row("window", "title", "РЗ40-Сервис", "RZ40-Service");
        row("pushButtonOpenPort", "text", "Подключиться", "Connect");
        row("pushButtonCfgRead", "text", "Считать все", "Read all");
        // The trailing space belongs to the text: the counts are appended to it once a link is in
        // use, as in "Counter: 3/2".
        row("label_counter_state", "text", "Счетчик: ", "Counter: ");
        row("label_address", "text", "Адрес устройства", "Device address");
        row("checkBox_need_to_plot", "text", "Отрисовка графика", "Draw graphs");
        // Expected in Russian under English as well. embeddedTranslation_data() holds the matching
        // lookup, which returns its source text.
        row("pushButton_macros", "text", "Макросы...", "Макросы...");
        row("action_softwareIdData", "text", "Идентификационные данные ПО", "software ID");
        row("comboBox_EOF", "item0", "Без терминального символа", "Without terminal symbol");
        // The doubled backslashes put a literal \r\n into the item's text, not the control
        // characters.
        row("comboBox_EOF", "item3", "CRLF, \\r\\n, 0x0D0A", "CRLF, \\r\\n, 0x0D0A");
        row("comboBox_vibroparameter", "item1", "Виброскорость", "Vibrovelocity");
        row("comboBox_vibroparameter", "item2", "Виброперемещение", "Vibrodisplacement");
        row("tab_config", "tab", "Конфигурация", "Config");
        row("tab_data", "tab", "Данные", "Data");
        row("tab_console", "tab", "Консоль", "Console");
        row("tab_plot", "tab", "Графики", "Graphs");
        row("tableCfg", "caption3", "Выбор", "Selection");
        row("tableStatus", "caption1", "Обозначение", "Meaning");
        row("menuService", "title", "Сервис", "Service");
        row("menuSettings", "title", "Настройки", "Settings");
        row("aboutEntry", "text", "О программе...", "About software...");
        row("menuSettings", "submenu0", "Скорость обмена", "Baudrate");
        row("menuSettings", "submenu1", "Количество битов данных", "Data bits count");
        row("menuSettings", "submenu2", "Контроль четности", "Parity");
        row("menuSettings", "submenu3", "Количество стоп битов", "Stop bits count");
        row("menuSettings", "submenu4", "Протокол", "Protocol");
        row("menuSettings", "entry0:10", "115200 (по умолчанию)", "115200 (default)");
        row("menuSettings", "entry0:18", "Пользовательская…", "Custom...");
        row("menuSettings", "entry2:0", "Без контроля (по умолчанию)", "No parity (default)");
        row("menuSettings", "entry2:2", "Нечетность", "Odd");
        row("menuSettings", "entry4:0", "Modbus RTU (по умолчанию)", "Modbus RTU (default)");
    }
    // Switches there and back, so the third comparison catches a text that is translated once but
    // not restored.
    void textsFollowTheLanguage()
    {
        QFETCH(QString, object);
        QFETCH(QString, what);
        QFETCH(QString, russian);
        QFETCH(QString, english);
        makeWindow();
        QCOMPARE(textOf(*window, object, what), russian);
        switchLanguage(*window, English);
        QCOMPARE(textOf(*window, object, what), english);
        switchLanguage(*window, Russian);
        QCOMPARE(textOf(*window, object, what), russian);
    }

    void switchRebuildsTheTablesInTheNewLanguage()
    {
        makeWindow();
        // Sets up things a user may have changed before the switch: an address, a value in a
        // configuration cell and a selection. The value must be carried over into the rebuilt
        // table, and the selection must survive even though the texts of the combo box items are
        // replaced.
        form()->lineEdiSlaveAddr->setText(QStringLiteral("17"));
        form()->tableCfg->item(3, 2)->setText(QStringLiteral("42"));
        form()->comboBox_vibroparameter->setCurrentIndex(2);
        const auto ranges = access().ranges();

        switchLanguage(*window, English);
        QCOMPARE(access().language(), QStringLiteral("en"));
        QVERIFY(languageEntry(*window, English)->isChecked());
        // In this pair of files the first 14 lines describe the configuration registers and the
        // next 14 the status registers, so the two tables are compared with adjoining slices of
        // the same file.
        QCOMPARE(namesColumn(form()->tableCfg), namesInFile(QStringLiteral("table_en_15.rgt"), 0, 14));
        QCOMPARE(namesColumn(form()->tableStatus), namesInFile(QStringLiteral("table_en_15.rgt"), 14, 14));
        QCOMPARE(form()->tableCfg->item(3, 2)->text(), QStringLiteral("42"));
        QCOMPARE(access().ranges().totalCount, ranges.totalCount);
        QCOMPARE(form()->lineEdiSlaveAddr->text(), QStringLiteral("17"));
        QCOMPARE(form()->comboBox_vibroparameter->currentIndex(), 2);
        // The Language menu itself is left as it was.
        QCOMPARE(window->menuBar()->actions().value(2)->text(), QStringLiteral("Language"));
        QCOMPARE(languageMenu(*window)->actions().at(0)->text(), Russian);

        switchLanguage(*window, Russian);
        QCOMPARE(access().language(), QStringLiteral("ru"));
        QCOMPARE(namesColumn(form()->tableCfg), namesInFile(QStringLiteral("table_ru_15.rgt"), 0, 14));
        QCOMPARE(namesColumn(form()->tableStatus), namesInFile(QStringLiteral("table_ru_15.rgt"), 14, 14));
        QVERIFY(answerer->messages().isEmpty());
    }

    void theCurrentLanguageAgainChangesNothing_data()
    {
        QTest::addColumn<bool>("inEnglish");
        QTest::newRow("Русский while Russian") << false;
        QTest::newRow("English while English") << true;
    }
    void theCurrentLanguageAgainChangesNothing()
    {
        QFETCH(bool, inEnglish);
        makeWindow();
        if (inEnglish)
            switchLanguage(*window, English);
        const QString title = window->windowTitle();
        // Keeps the cell's pointer, not just its text. A rebuild that copied the value into a new
        // item would show the same "42", but the comparison of pointers below would reveal it.
        QTableWidgetItem* cell = form()->tableCfg->item(3, 2);
        cell->setText(QStringLiteral("42"));
        form()->tableCfg->item(3, 3)->setCheckState(Qt::Checked);
        form()->lineEdiSlaveAddr->setText(QStringLiteral("17"));

        switchLanguage(*window, inEnglish ? English : Russian);
        QCOMPARE(form()->tableCfg->item(3, 2), cell);
        QCOMPARE(cell->text(), QStringLiteral("42"));
        QCOMPARE(form()->tableCfg->item(3, 3)->checkState(), Qt::Checked);
        // No language-change event either: it would have put the address back.
        QCOMPARE(form()->lineEdiSlaveAddr->text(), QStringLiteral("17"));
        QCOMPARE(window->windowTitle(), title);
        QCOMPARE(access().language(), inEnglish ? QStringLiteral("en") : QStringLiteral("ru"));
        QVERIFY(languageEntry(*window, inEnglish ? English : Russian)->isChecked());
    }

    // Only the language changes: the device's tables, what the cells show, the typed server
    // address, the link and the counts stay.
    void switchWhileConnectedChangesOnlyTheLanguage()
    {
        LinkRig rig;
        QVERIFY(rig.start({QStringLiteral("--version"), QStringLiteral("12"), QStringLiteral("--address"),
                           QStringLiteral("5")}));
        // Has to equal the address given to the device on the line above and has to be set before
        // connecting. The check of serverAddress at the end expects 5 in each recorded request.
        rig.form()->lineEdiSlaveAddr->setText(QStringLiteral("5"));
        rig.form()->spinBoxStatusTime->setValue(50);
        rig.clickConnect();
        QVERIFY(rig.connected());
        // Before the switch the tables must be those of version 12, which has 13 configuration
        // registers where the version 15 table has 14. Waiting for the count makes sure that the
        // switch below starts from the device's tables and not from those loaded at the start.
        QTRY_COMPARE_WITH_TIMEOUT(rig.access().ranges().cfgCount, 13, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.cfgValue(1).isEmpty() && !rig.statusValue(3).isEmpty(), 5000);
        // A value typed but not written to the device. It can be in the cell after the switch only
        // if the rebuild carried it over, since no reply from the device contains it.
        rig.form()->tableCfg->item(4, 2)->setText(QStringLiteral("123"));
        const QString register0 = rig.cfgValue(1);
        const int cfgReads = rig.requests(ReadHolding, 0).size();

        switchLanguage(*rig.window, English);
        QCOMPARE(rig.access().ranges().cfgCount, 13);
        QCOMPARE(namesColumn(rig.form()->tableCfg), namesInFile(QStringLiteral("table_en_12.rgt"), 0, 13));
        QCOMPARE(rig.cfgValue(1), register0);
        QCOMPARE(rig.cfgValue(4), QStringLiteral("123"));
        QVERIFY(!rig.statusValue(3).isEmpty());
        QCOMPARE(rig.form()->lineEdiSlaveAddr->text(), QStringLiteral("5"));
        QCOMPARE(rig.form()->pushButtonOpenPort->text(), QStringLiteral("Disconnect"));
        // Both numbers must start with a digit from 1 to 9, so "Counter: 12/11" passes and
        // "Counter: 0/0" does not. This shows that the caption was translated without resetting
        // the counts.
        QVERIFY(QRegularExpression(QStringLiteral("^Counter: [1-9]\\d*/[1-9]\\d*$"))
                    .match(rig.form()->label_counter_state->text()).hasMatch());
        QVERIFY(rig.connected());
        // The same ranges: nothing to read again.
        QTest::qWait(300);
        QCOMPARE(rig.requests(ReadHolding, 0).size(), cfgReads);
        for (const auto& request : rig.device.requests())
            QCOMPARE(request.serverAddress, 5);
        rig.clickConnect();
        QVERIFY(!rig.connected());
        QCOMPARE(rig.form()->pushButtonOpenPort->text(), QStringLiteral("Connect"));
    }

    // Lookups that the English interface relies on, quirks included.
    void embeddedTranslation_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("english");
        // Takes a separate row name because the source texts are long and partly Cyrillic. The
        // texts are compared as stored: translate() leaves %1 and %2 in place, so the placeholders
        // are part of the expectation.
        const auto row = [](const char* name, const char* context, const char* source, const char* english) {
            QTest::newRow(name) << QString::fromLatin1(context) << QString::fromUtf8(source)
                                << QString::fromUtf8(english);
        };
        // Where the English column repeats the source, the lookup is expected to return its input,
        // which is what Qt does when it finds no translation. Such rows pin down texts that stay
        // Russian in the English interface.
        row("request refused stays Russian", "MainWindow", "Ошибка чтения: ", "Ошибка чтения: ");
        row("protocol error", "MainWindow", "Ошибка чтения 1: %1 (Modbus exception: 0x%2)",
            "Reading error %1 (Modbus exception: 0x%2)");
        row("other read error", "MainWindow", "Ошибка чтения 2: %1 (code: 0x%2)", "Error reading 2: %1 (code: 0x%2)");
        row("short reply", "MainWindow", "Ошибка чтения 3: ответ содержит %1 регистров вместо %2",
            "Reading error 3: the reply holds %1 registers instead of %2");
        row("bad address", "MainWindow", "Неверный адрес устройства: %1", "Invalid device address: %1");
        row("connect error", "MainWindow", "Ошибка подключения: ", "Connection error: ");
        row("write error 2", "MainWindow", "Ошибка записи 2: %1 (Modbus exception: 0x%2)",
            "Writing error 2: %1 (Modbus exception: 0x%2)");
        row("write error 4", "MainWindow", "Ошибка записи 4: ", "Writing error 4: ");
        row("write error 5", "MainWindow", "Ошибка записи 5: регистр %1, значение \"%2\" не является числом от -32768 до 65535",
            "Writing error 5: register %1, value \"%2\" is not a number from -32768 to 65535");
        row("write success", "MainWindow", "Успешно!", "Success!");
        row("disconnect", "MainWindow", "Отключиться", "Disconnect");
        row("placeholder", "MainWindow", "Параметр %1", "Parameter %1");
        row("missing description", "MainWindow", "Файл с описанием регистров не найден, дальнейшая работа невозможна",
            "File with register description not found, further work is impossible");
        row("macro title", "MainWindow", "Скорость обмена", "Baudrate");
        row("macro label", "MainWindow", "Выберите скорость (от 100 до 2 000 000):",
            "Выберите скорость (от 100 до 2 000 000):");
        row("macro question", "MainWindow", "Подтверждение", "Подтверждение");
        row("macro button", "MainWindow", "Макросы...", "Макросы...");
        row("custom dialog", "MainWindow", "Введите Baudrate, бод:", "Enter Baudrate, baud:");
        row("stop bits", "MainWindow", "1.5", "1.5");
        // The spelling is compared letter by letter, as it is in plotSpeaksEnglish(), so a change
        // to this translation needs the same change in both places.
        row("time axis", "GraphDrawer", "Время T [с]", "TIme T [s]");
        row("save data", "GraphDrawer", "Сохранить данные в .csv", "Sava data as .csv");
        row("clear", "GraphDrawer", "Очистить график", "Clear plot");
        row("csv name", "GraphDrawer", "Vibrovelocity [%1, %2].csv", "Vibrovelocity [%1, %2].csv");
        row("save failed", "GraphDrawer", "Не удалось сохранить файл %1", "Could not save file %1");
        row("plot error title", "GraphDrawer", "Ошибка", "Error");
        row("displacement unit", "GraphDrawer", "СКЗ виброперемещения S [мкм]", "RMS vibrodisplacement S [µm]");
    }
    void embeddedTranslation()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, english);
        makeWindow();
        // Named variables keep the bytes alive for the three lookups; constData() of a temporary
        // would point to freed memory by the next statement. Both context and source text form the
        // key, so the same Russian text could have another translation under a different context.
        const QByteArray key = context.toLatin1();
        const QByteArray text = source.toUtf8();
        // The source texts are themselves the Russian interface, so under Russian the lookup must
        // hand back its input, both at the start and after switching back.
        QCOMPARE(QCoreApplication::translate(key.constData(), text.constData()), source);
        switchLanguage(*window, English);
        QCOMPARE(QCoreApplication::translate(key.constData(), text.constData()), english);
        switchLanguage(*window, Russian);
        QCOMPARE(QCoreApplication::translate(key.constData(), text.constData()), source);
    }

    void englishTableFaults_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // The names are valid for the Russian interface but not for the English one, where the
        // register that ends the configuration is recognised by its English name. With no such
        // name the ranges can't be worked out. In the "no file" row the content is left unused.
        QTest::newRow("Russian names") << QByteArray("0=a\n1=Служебный регистр\n2=Код ошибки\n3=b\n") << false
                                       << "Error reading table" << "Unable to calculate ranges from Tables/table_en_15.rgt";
        QTest::newRow("no file") << QByteArray() << true << "Warning - register table not found"
                                 << "File Tables/table_en_15.rgt not found. Reinstall RZ40-Service or add a table.";
    }
    void englishTableFaults()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, missing);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // Only the English file is damaged, and before the window exists. The start in Russian
        // reads its own table without complaint, so the one message counted below comes from the
        // switch.
        if (missing)
            QVERIFY(QFile::remove(TestEnv::appPath(QStringLiteral("Tables/table_en_15.rgt"))));
        else
            TestEnv::writeTable(QStringLiteral("table_en_15.rgt"), content);
        makeWindow();
        const QStringList russianNames = namesColumn(form()->tableCfg);
        const auto ranges = access().ranges();
        switchLanguage(*window, English);
        QCOMPARE(answerer->messages().size(), 1);
        QCOMPARE(answerer->messages().first().title, title);
        QCOMPARE(answerer->messages().first().text, text);
        // The tables of the previous load stay, now under English captions.
        QCOMPARE(namesColumn(form()->tableCfg), russianNames);
        QCOMPARE(access().ranges().totalCount, ranges.totalCount);
        QCOMPARE(form()->tableCfg->item(0, 0)->text(), QStringLiteral("Address"));
        QCOMPARE(access().language(), QStringLiteral("en"));
    }

    void englishTableNames_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("cfgEnd");
        QTest::addColumn<int>("stateStart");
        QTest::addColumn<QStringList>("statusNames");
        QTest::addColumn<QString>("lastName");
        // Two names divide the file: "Service register" gives the end of the configuration, here
        // address 1, and "Error code" the start of the status part, here address 2. Capitals must
        // make no difference, and the table shows the name as written in the file.
        QTest::newRow("names in capitals")
            << QByteArray("0=a\n1=SERVICE REGISTER\n2=ERROR CODE\n3=b\n") << 1 << 2
            << QStringList{"ERROR CODE", "b"} << "b";
        // The status table stops before the first name that contains "parameter" in any case, so
        // it holds addresses 2 and 3. The list of all register names goes on beyond it and ends
        // with "c".
        QTest::newRow("a name with parameter ends the status table")
            << QByteArray("0=a\n1=Service register\n2=Error code\n3=b\n4=Spare PARAMETER\n5=c\n") << 1 << 2
            << QStringList{"Error code", "b"} << "c";
        // Five lines whose last address jumps from 3 to 9. "c" follows "b" directly in the status
        // table, and the list of names ends with the placeholder "Parameter 9", made from the
        // translated "Parameter %1". Since that contains the word "parameter", the placeholders
        // stay out of the status table.
        QTest::newRow("the English placeholder ends it too")
            << QByteArray("0=a\n1=Service register\n2=Error code\n3=b\n9=c\n") << 1 << 2
            << QStringList{"Error code", "b", "c"} << "Parameter 9";
    }
    void englishTableNames()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, cfgEnd);
        QFETCH(int, stateStart);
        QFETCH(QStringList, statusNames);
        QFETCH(QString, lastName);
        TestEnv::writeTable(QStringLiteral("table_en_15.rgt"), content);
        makeWindow();
        switchLanguage(*window, English);
        QVERIFY(answerer->messages().isEmpty());
        QCOMPARE(access().ranges().cfgEnd, cfgEnd);
        QCOMPARE(access().ranges().stateStart, stateStart);
        QCOMPARE(namesColumn(form()->tableStatus), statusNames);
        QCOMPARE(access().registerNames().last(), lastName);
    }

    void plotSpeaksEnglish()
    {
        makeWindow();
        GraphDrawer* drawer = access().drawer();
        // Gives each series one point with a value that identifies it: series 4 gets 400, series 5
        // gets 500. The points are added before the switch, so the checks below also show that
        // measured data survives it.
        for (int s = 0; s < GraphDrawer::SeriesCount; ++s) {
            const PlotSeriesRef ref = drawer->seriesForRegister(2, 2 + 2 * s);
            ref.keys->append(1);
            ref.values->append(100 * s);
        }
        switchLanguage(*window, English);
        QCustomPlot* plot = form()->canvas;
        drawer->plotQuantity(QStringLiteral("Vibrovelocity"));
        // Expects 400, 500 and 600, which means that the three graphs of this quantity show series
        // 4, 5 and 6, one for each axis.
        for (int graph = 0; graph < 3; ++graph)
            QCOMPARE(plot->graph(graph)->data()->constBegin()->value, 100.0 * (4 + graph));
        QCOMPARE(plot->yAxis->label(), QStringLiteral("RMS vibrovelocity V [mm/s]"));
        QCOMPARE(plot->xAxis->label(), QStringLiteral("TIme T [s]"));
        QCOMPARE(plot->graph(0)->name(), QStringLiteral("Axis X"));
        QCOMPARE(plot->graph(1)->name(), QStringLiteral("Axis Y"));
        QCOMPARE(plot->graph(2)->name(), QStringLiteral("Axis Z"));
        // The Russian quantity names no longer match.
        drawer->plotQuantity(QStringLiteral("Виброускорение"));
        QCOMPARE(plot->yAxis->label(), QStringLiteral("RMS vibrovelocity V [mm/s]"));
        // Quantity names are matched without regard to case. The label has to change here, which
        // also shows that the unknown name before it left the plot usable.
        drawer->plotQuantity(QStringLiteral("VIBRODISPLACEMENT"));
        QCOMPARE(plot->yAxis->label(), QStringLiteral("RMS vibrodisplacement S [µm]"));

        QCOMPARE(contextMenuEntries(), (QStringList{"Save plots as .png", "Sava data as .csv", "Restore size",
                                                    "Clear plot"}));
        // The menu is opened a second time after switching back, so entries kept from the English
        // menu would be noticed.
        switchLanguage(*window, Russian);
        QCOMPARE(contextMenuEntries(), (QStringList{"Сохранить графики в .png", "Сохранить данные в .csv",
                                                    "Восстановить размер", "Очистить график"}));
    }

    void exportsSpeakEnglish()
    {
        makeWindow();
        form()->canvas->resize(640, 480);
        switchLanguage(*window, English);
        GraphDrawer* drawer = access().drawer();
        drawer->exportDataPng();
        drawer->exportDataTxt();
        // One message for each export call, although each call writes three files.
        QCOMPARE(answerer->titles(), (QStringList{"Success", "Success"}));
        QCOMPARE(answerer->messages().at(0).text,
                 QStringLiteral("Current graphs are saved in the Plots folder, which is located in the program's root path."));
        QCOMPARE(answerer->messages().at(1).text,
                 QStringLiteral("The measured vibration values are saved in the Data folder, which is located in the "
                                "root path of the program."));
        // The names follow no common pattern: two of the pictures end in " plot" and the
        // displacement picture doesn't. The count of 1 for each name, with the total of 3 below,
        // rules out files under Russian names as well.
        for (const QString& picture : {QStringLiteral("Vibroacceleration plot"), QStringLiteral("Vibrovelocity plot"),
                                       QStringLiteral("Vibrodisplacement")})
            QCOMPARE(exported(QStringLiteral("Plots"), picture + Stamp + QStringLiteral("\\.png")).size(), 1);
        QCOMPARE(QDir(TestEnv::appPath(QStringLiteral("Plots"))).entryList(QDir::Files).size(), 3);
        for (const QString& data : {QStringLiteral("Vibroacceleration"), QStringLiteral("Vibrovelocity"),
                                    QStringLiteral("Vibrodisplacement")})
            QCOMPARE(exported(QStringLiteral("Data"), data + Stamp + QStringLiteral("\\.csv")).size(), 1);
    }

    void failedExportSpeaksEnglish()
    {
        // A plain file with the folder's name makes it impossible to create the folder or to write
        // anything into it, so saving fails for each of the three pictures and gives three
        // messages.
        TestEnv::writeFile(QStringLiteral("Plots"), "not a folder");
        makeWindow();
        switchLanguage(*window, English);
        access().drawer()->exportDataPng();
        // Removed before the comparisons, because a failing QCOMPARE returns from the test at once
        // and would leave the file behind.
        QFile::remove(TestEnv::appPath(QStringLiteral("Plots")));
        QCOMPARE(answerer->titles(), (QStringList{"Error", "Error", "Error"}));
        const QRegularExpression text(QStringLiteral("^Could not save file Vibroacceleration plot") + Stamp
                                      + QStringLiteral("\\.png$"));
        QVERIFY2(text.match(answerer->messages().first().text).hasMatch(), qPrintable(answerer->messages().first().text));
    }

    void readErrorSpeaksEnglish()
    {
        LinkRig rig;
        // The device is started so that it doesn't answer. The link still counts as connected, and
        // the failure shows up later as a read error in the log.
        QVERIFY(rig.start({QStringLiteral("--silent")}));
        switchLanguage(*rig.window, English);
        rig.clickConnect();
        QVERIFY(rig.connected());
        QCOMPARE(rig.form()->pushButtonOpenPort->text(), QStringLiteral("Disconnect"));
        // The translated pattern "Error reading 2: %1 (code: 0x%2)" filled in with Qt's own error
        // text and the value of QModbusDevice::TimeoutError, 5 in hexadecimal.
        const QString expected = QStringLiteral("Error reading 2: Request timeout. (code: 0x5)");
        QTRY_VERIFY_WITH_TIMEOUT(TestEnv::logTexts().contains(expected), 5000);
    }

    void measurementModeWarningSpeaksEnglish()
    {
        LinkRig rig;
        QVERIFY(rig.start());
        rig.clickConnect();
        QVERIFY(rig.connected());
        // The version read after the connect reloads the tables; let it pass first.
        QTRY_VERIFY_WITH_TIMEOUT(rig.requests(ReadHolding, 0).size() >= 2 && !rig.cfgValue(10).isEmpty(), 5000);
        switchLanguage(*rig.window, English);
        // 4 is the first value above the permitted range of 0 to 3. The tick in column 3 selects
        // the row for writing; without it the click would have nothing to check.
        rig.form()->tableCfg->item(10, 2)->setText(QStringLiteral("4"));
        rig.form()->tableCfg->item(10, 3)->setCheckState(Qt::Checked);
        rig.form()->pushButtonCfgWrite->click();
        QCOMPARE(rig.answerer.titles(), QStringList{QStringLiteral("Warning")});
        QCOMPARE(rig.answerer.messages().first().text,
                 QStringLiteral("The measurement mode takes values from 0 to 3 inclusive, where: \n\n"
                                "0 - measurement by axis module\n1 - measurement along the X axis\n"
                                "2 - measurement along the Y axis\n3 - measurement along the Z axis\n"));
    }

    void dialogsSpeakEnglish()
    {
        makeWindow();
        switchLanguage(*window, English);
        // The first two dialogs are closed by the answerer, which records their titles and texts
        // in the order they appeared. The software ID dialog below is different: it stays open
        // after trigger() returns and is examined directly, then deleted in cleanup().
        aboutEntry(*window)->trigger();
        form()->pushButton_help->click();
        QCOMPARE(answerer->titles(), (QStringList{"About RZ40-Service software", "Help on working with graphs"}));
        QVERIFY2(answerer->messages().at(0).text.startsWith(QStringLiteral("RZ40-Service 1.10.7\n\n")),
                 qPrintable(answerer->messages().at(0).text));
        QCOMPARE(answerer->messages().at(1).text, QString::fromUtf8(EnglishHelp));

        form()->action_softwareIdData->trigger();
        const QList<QDialog*> dialogs = TestEnv::visibleDialogs();
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.first()->windowTitle(), QStringLiteral("RZ40-Service"));
        auto* table = dialogs.first()->findChild<QTableWidget*>();
        QVERIFY(table);
        // The line breaks inside the header labels are compared too, so a translation has to keep
        // its division into lines.
        QStringList labels;
        for (int column = 0; column < 4; ++column)
            labels << table->horizontalHeaderItem(column)->text();
        QCOMPARE(labels, (QStringList{"Name\nof\nsoftware", "Software\nidentification name",
                                      "Version number\n(identification\nnumber) of the software",
                                      "Digital\nID\nSoftware"}));
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Embedded software"));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("Not lower 15"));
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("External software"));
        QCOMPARE(table->item(1, 2)->text(), QStringLiteral("Not lower 1.10.7"));
    }

    void consoleOpenFailureSpeaksEnglish()
    {
        makeWindow();
        switchLanguage(*window, English);
        // Picks the second entry of the protocol submenu, the fifth in the settings menu; the
        // first is Modbus RTU. Emptying the list of ports then leaves nothing to open, so the
        // click must end in the error and the button must still offer to connect.
        form()->menuSettings->actions().at(4)->menu()->actions().at(1)->trigger();
        form()->comboBoxPorts->clear();
        form()->pushButtonOpenPort->click();
        QCOMPARE(answerer->titles(), QStringList{QStringLiteral("Error")});
        QCOMPARE(answerer->messages().first().text, QStringLiteral("The selected port is not available"));
        QCOMPARE(form()->pushButtonOpenPort->text(), QStringLiteral("Connect"));
    }

    void macroBaudrateTitleIsEnglishItsLabelRussian()
    {
        makeWindow();
        switchLanguage(*window, English);
        QStringList seen;
        // Handlers are used up in the order they were queued: the first gets the macro menu, the
        // second the input dialog that the chosen entry opens. Both must be queued before the
        // click.
        answerer->enqueue([](QWidget* popup) {
            auto* menu = qobject_cast<QMenu*>(popup);
            QVERIFY(menu);
            // The choice is put off until this handler has returned, so the dialog it opens
            // doesn't appear while the handler is still running. Tying the timer to the menu
            // cancels it if the menu is destroyed first.
            QTimer::singleShot(0, menu, [menu] {
                menu->setActiveAction(menu->actions().at(3));
                QTest::keyClick(menu, Qt::Key_Return);
            });
        });
        answerer->enqueue([&seen](QWidget* widget) {
            if (auto* dialog = qobject_cast<QInputDialog*>(widget))
                seen << dialog->windowTitle() << dialog->labelText();
            // The widget is closed whether or not it is the expected dialog, so a wrong popup
            // can't block the test. `seen` then stays empty and the comparison below fails.
            widget->close();
        });
        form()->pushButton_macros->click();
        QTRY_COMPARE(seen, (QStringList{"Baudrate", "Выберите скорость (от 100 до 2 000 000):"}));
    }

    // The other language's table gives the firmware two configuration registers more: the
    // cells that both have keep their values, and the configuration is read again.
    void switchToTablesOfOtherRangesReadsTheConfigurationAgain()
    {
        // Writes addresses 0 to 14 as plain registers and puts the service register at 15. That
        // register is itself part of the configuration, so the count becomes 16, two more than the
        // 14 of the Russian table.
        QByteArray english;
        for (int address = 0; address < 15; ++address)
            english += QByteArray::number(address) + "=Register " + QByteArray::number(address) + '\n';
        english += "15=Service register\n16=Error code\n17=Sensor status\n";
        TestEnv::writeTable(QStringLiteral("table_en_15.rgt"), english);
        LinkRig rig;
        QVERIFY(rig.start());
        rig.clickConnect();
        // Two reads are the steady state after connecting: the first one and another after the
        // version read has reloaded the tables. Switching earlier would mix the reload with the
        // read this test is waiting for.
        QTRY_COMPARE_WITH_TIMEOUT(rig.requests(ReadHolding, 0).size(), 2, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.cfgValue(14).isEmpty(), 5000);
        rig.form()->tableCfg->item(4, 2)->setText(QStringLiteral("123"));

        switchLanguage(*rig.window, English);
        QCOMPARE(rig.access().ranges().cfgCount, 16);
        // Compared right after the switch, before the test waits for the device, so the value
        // comes from the old table and not from a reply to the new read.
        QCOMPARE(rig.cfgValue(4), QStringLiteral("123"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.requests(ReadHolding, 0).size(), 3, 3000);
        // The new read has to cover the enlarged range. With the old quantity of 14 the two added
        // rows would stay without values.
        QCOMPARE(rig.requests(ReadHolding, 0).last().quantity, 16);
    }

    // A switch during a write run rebuilds the tables only once the run is over, and changes
    // none of its rows, nor the server it writes to.
    void switchDuringAWriteRunWaitsForItsEnd()
    {
        LinkRig rig;
        QVERIFY(rig.start({QStringLiteral("--address"), QStringLiteral("5")}));
        rig.form()->lineEdiSlaveAddr->setText(QStringLiteral("5"));
        rig.clickConnect();
        QVERIFY(rig.connected());
        QTRY_VERIFY_WITH_TIMEOUT(rig.requests(ReadHolding, 0).size() >= 2 && !rig.cfgValue(4).isEmpty(), 5000);
        QTableWidget* cfg = rig.form()->tableCfg;
        cfg->item(4, 3)->setCheckState(Qt::Checked);
        cfg->item(6, 3)->setCheckState(Qt::Checked);
        QTableWidgetItem* firstCheck = cfg->item(4, 3);

        // The lambda stores its findings in locals and the test checks them later, since a failing
        // QVERIFY inside the lambda would leave only the lambda.
        bool runningAtSwitch = false;
        QString nameAfterSwitch;
        bool cellsKept = false;
        // The timer can't fire before an event loop runs, and the next one to run is inside the
        // write started by click(). The switch therefore lands in the middle of the run, which
        // runningAtSwitch confirms.
        QTimer::singleShot(0, rig.window.get(), [&] {
            runningAtSwitch = rig.access().writeInProgress();
            switchLanguage(*rig.window, English);
            nameAfterSwitch = cfg->item(1, 1)->text();
            // Only the address is compared. After the rebuild firstCheck may point to a deleted
            // item, so it must not be dereferenced from then on.
            cellsKept = cfg->item(4, 3) == firstCheck;
        });
        rig.form()->pushButtonCfgWrite->click();
        QVERIFY(runningAtSwitch);
        QVERIFY(cellsKept);
        // The name read during the run is still Russian although the entry had already been
        // triggered, which shows that the rebuild was put off. The same cell is compared with its
        // English name further down.
        QCOMPARE(nameAfterSwitch, QStringLiteral("Регистр разрешения записи"));
        QCOMPARE(rig.access().language(), QStringLiteral("en"));
        // Both rows were written into the old cells before the rebuild, which kept their ticks
        // and marks.
        QTRY_COMPARE_WITH_TIMEOUT(rig.requests(16).size(), 4, 5000);
        QCOMPARE(cfg->item(1, 1)->text(), QStringLiteral("Write enable register"));
        // The cells are fetched again by row, because the rebuild replaced them. The tick and the
        // green background must have been carried over to the new ones.
        for (int row : {4, 6}) {
            QCOMPARE(cfg->item(row, 3)->checkState(), Qt::Checked);
            QCOMPARE(cfg->item(row, 3)->background().color(), QColor(Qt::green));
        }
        for (const auto& request : rig.device.requests())
            QCOMPARE(request.serverAddress, 5);
        QVERIFY(!rig.access().writeInProgress());
        QCOMPARE(rig.answerer.messages().size(), 0);
    }
};

QTEST_MAIN(LanguageTest)
#include "tst_language.moc"
