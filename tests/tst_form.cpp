/*
 * Checks the main window's form: property values, object names, layout cells, menus, captions and
 * the connection of slots by name. One hidden window is built in initTestCase() and shared by the
 * tests that only read; tests that change something, or need the form without the window's
 * additions, call setupForm() on a window of their own. A message handler installed before the
 * shared window is built gathers connection warnings in a global list. Qt Test runs the slots in
 * declaration order, which matters because a late test clears that list.
 */
#include "mainwindow/platform.h"
#include "mainwindowaccess.h"
#include "modalanswerer.h"
#include "testenv.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSizePolicy>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QtTest>

#include <qcustomplot.h>

namespace {

// Messages that Qt prints while a form connects its slots by name.
QStringList connectWarnings;
// Set when the recorder is installed and put back in cleanupTestCase().
QtMessageHandler previousHandler = nullptr;

// A message handler is a plain function without a context argument, which is why the list and the
// previous handler are globals. Messages are picked by text, whatever their type, and each one is
// still passed on, so that recording hides nothing from the test output.
void recordConnectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("connectSlotsByName")))
        connectWarnings << message;
    // Null until qInstallMessageHandler() has returned, so a message arriving in between is not
    // forwarded.
    if (previousHandler)
        previousHandler(type, context, message);
}

// The result has zero stretch and no height-for-width, so a comparison with it covers those
// settings as well as the two policies.
QSizePolicy policy(QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    return QSizePolicy(horizontal, vertical);
}

} // namespace

// A window with every "on_" slot that the form's object names promise.
class AutoConnectProbe : public QMainWindow
{
    Q_OBJECT

public:
    // Slot names in the order they ran. A missing connection leaves a gap here and a doubled one a
    // repeated entry.
    QStringList calls;

private slots:
    // Qt finds these slots through the meta-object by the pattern on_, object name, signal name,
    // so they may be private. Renaming a widget in the form breaks the match without a compile
    // error.
    void on_pushButtonOpenPort_clicked() { calls << QStringLiteral("pushButtonOpenPort"); }
    void on_pushButtonCfgWrite_clicked() { calls << QStringLiteral("pushButtonCfgWrite"); }
    void on_pushButtonCfgRead_clicked() { calls << QStringLiteral("pushButtonCfgRead"); }
    // Adds the text of the clicked cell, which shows that the signal's argument arrives and not
    // just the call. A null item leaves the text after the colon empty.
    void on_tableCfg_itemClicked(QTableWidgetItem* item)
    {
        calls << QStringLiteral("tableCfg:") + (item ? item->text() : QString());
    }
    void on_pushButton_help_clicked() { calls << QStringLiteral("pushButton_help"); }
    void on_action_softwareIdData_triggered() { calls << QStringLiteral("action_softwareIdData"); }
    void on_action_exit_triggered() { calls << QStringLiteral("action_exit"); }
    void on_pushButton_sendUart_clicked() { calls << QStringLiteral("pushButton_sendUart"); }
    void on_pushButton_clearConsole_clicked() { calls << QStringLiteral("pushButton_clearConsole"); }
};

class FormTest : public QObject
{
    Q_OBJECT

private:
    // Owned by this class: created in initTestCase() and deleted in cleanupTestCase(). The tests
    // share it, so they must leave its state as they found it.
    MainWindow* window = nullptr;
    // A copy taken during setup, because the answerer itself is gone when initTestCase() returns.
    QList<ModalAnswerer::Message> startupMessages;

    MainWindowForm* form() const { return MainWindowTestAccess(*window).form(); }

    // findChild() looks only at descendants, so the window's own name needs a separate comparison.
    // Returns null for an unknown name, which properties() reports.
    QObject* object(const QString& name) const
    {
        if (name == window->objectName())
            return window;
        return window->findChild<QObject*>(name);
    }

private slots:
    void initTestCase()
    {
        TestEnv::resetAppDir();
        TestEnv::installAllTables();
        // The port list starts empty only where the system reports no serial port.
        Platform::setSerialPortLister([] { return QList<SerialPortEntry>(); });
        // Must be in place before the window is constructed. Warnings printed earlier would be
        // missed, and the test for quiet connection would then pass on an empty list without
        // proving anything.
        previousHandler = qInstallMessageHandler(recordConnectWarnings);
        ModalAnswerer answerer;
        // Built while the answerer is alive, so that a message box opened by the constructor ends
        // up in startupMessages.
        window = new MainWindow;
        startupMessages = answerer.messages();
    }

    void cleanupTestCase()
    {
        // The window goes first, so that messages printed during its destruction still pass
        // through the recorder. Only then is the earlier handler restored.
        delete window;
        qInstallMessageHandler(previousHandler);
        TestEnv::resetAppDir();
    }

    void startsWithoutAWarning()
    {
        QVERIFY(startupMessages.isEmpty());
        // Constructing the window must not show it; that is left to the caller. The size and
        // header checks below also work on a window that was not shown.
        QVERIFY(!window->isVisible());
    }

    // One row per property, so a mismatch fails that row alone and the others still run. Objects
    // and properties are given by name and looked up at run time in properties(), which makes a
    // renamed object fail there instead of at compile time.
    void properties_data()
    {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("expected");

        // The row is named after its object and property, for example "tabWidget.count", so a
        // failure points straight at the setting. Enum values are passed as int, because
        // properties() compares int expectations by number.
        auto row = [](const char* object, const char* property, const QVariant& expected) {
            QTest::addRow("%s.%s", object, property)
                << QString::fromLatin1(object) << QString::fromLatin1(property) << expected;
        };
        // The widget default, meaning that the form sets no upper limit.
        const QSize noMax(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        const int centred = int(Qt::AlignHCenter | Qt::AlignVCenter);

        row("MainWindow", "size", QSize(692, 831));
        row("MainWindow", "windowTitle", QStringLiteral("РЗ40-Сервис"));
        row("MainWindow", "enabled", true);
        row("MainWindow", "sizePolicy", policy(QSizePolicy::Preferred, QSizePolicy::Preferred));
        row("MainWindow", "minimumSize", QSize(0, 0));
        row("MainWindow", "maximumSize", noMax);
        row("MainWindow", "baseSize", QSize(0, 0));
        row("MainWindow", "contextMenuPolicy", int(Qt::DefaultContextMenu));
        row("MainWindow", "documentMode", true);

        row("action_aboutSoftware_3", "text", QStringLiteral("О программе..."));
        row("action_exit", "text", QStringLiteral("Выход"));
        row("action_softwareIdData", "text", QStringLiteral("Идентификационные данные ПО"));
        row("action", "text", QStringLiteral("Скорость обмена"));
        row("action_ru", "text", QStringLiteral("ru"));
        row("action_en", "text", QStringLiteral("en"));
        row("action_exit", "checkable", false);
        // An empty sequence means that the entry has no shortcut.
        row("action_exit", "shortcut", QKeySequence());

        row("centralWidget", "sizePolicy", policy(QSizePolicy::Preferred, QSizePolicy::Preferred));
        row("centralWidget", "maximumSize", noMax);
        // Each grid adds two rows, ten in all. The margin property gives one number only when all
        // four sides agree and -1 otherwise, so 11 here fixes every side.
        for (const char* grid : {"gridLayout", "gridLayout_2", "gridLayout_3", "gridLayout_5", "gridLayout_4"}) {
            row(grid, "spacing", 6);
            row(grid, "margin", 11);
        }
        row("horizontalLayout", "spacing", 6);

        row("tabWidget", "currentIndex", 0);
        row("tabWidget", "count", 4);
        row("tabWidget", "sizePolicy", policy(QSizePolicy::Preferred, QSizePolicy::Preferred));
        row("tabWidget", "autoFillBackground", false);
        row("tabWidget", "tabPosition", int(QTabWidget::North));
        row("tabWidget", "tabShape", int(QTabWidget::Rounded));
        row("tabWidget", "usesScrollButtons", true);
        row("tabWidget", "documentMode", true);
        row("tabWidget", "tabsClosable", false);
        row("tabWidget", "movable", false);

        row("tableCfg", "columnCount", 4);
        row("tableCfg", "enabled", true);
        row("tableCfg", "sizePolicy", policy(QSizePolicy::Expanding, QSizePolicy::Expanding));
        row("tableCfg", "frameShape", int(QFrame::StyledPanel));
        row("tableCfg", "verticalScrollBarPolicy", int(Qt::ScrollBarAsNeeded));
        row("tableCfg", "sizeAdjustPolicy", int(QAbstractScrollArea::AdjustIgnored));
        row("tableCfg", "autoScroll", true);
        row("tableCfg", "alternatingRowColors", true);
        row("tableCfg", "sortingEnabled", false);
        // Both configuration buttons start disabled. This is why namesReachTheirSlots() emits
        // their signals instead of calling click().
        row("pushButtonCfgWrite", "enabled", false);
        row("pushButtonCfgWrite", "text", QStringLiteral("Записать"));
        row("pushButtonCfgRead", "enabled", false);
        row("pushButtonCfgRead", "text", QStringLiteral("Считать все"));

        row("spinBoxStatusTime", "minimumSize", QSize(50, 0));
        row("spinBoxStatusTime", "minimum", 1);
        row("spinBoxStatusTime", "maximum", 10000);
        row("spinBoxStatusTime", "singleStep", 50);
        // Together with the range above, the field accepts 1 to 10000 and starts at 1000; its
        // label gives the unit as milliseconds.
        row("spinBoxStatusTime", "value", 1000);
        row("label_counter_state", "text", QStringLiteral("Счетчик: "));
        row("label_counter_state", "minimumSize", QSize(200, 0));
        row("label_counter_state", "maximumSize", noMax);
        row("tableStatus", "columnCount", 3);
        row("tableStatus", "sizePolicy", policy(QSizePolicy::Preferred, QSizePolicy::Preferred));
        row("tableStatus", "frameShape", int(QFrame::StyledPanel));
        row("tableStatus", "sizeAdjustPolicy", int(QAbstractScrollArea::AdjustIgnored));
        row("tableStatus", "alternatingRowColors", true);
        row("tableStatus", "sortingEnabled", false);
        row("label", "text", QStringLiteral("Частота опроса, мс"));

        row("lineEdit_commandUart", "alignment", centred);
        row("lineEdit_commandUart", "text", QString());
        row("checkBox_consoleViewTime", "checked", true);
        row("checkBox_consoleViewTime", "text", QStringLiteral("Показать отметки времени"));
        row("pushButton_clearConsole", "text", QStringLiteral("Очистить"));
        row("checkBox_consoleAutoscroll", "checked", true);
        row("checkBox_consoleAutoscroll", "text", QStringLiteral("Автопрокрутка"));
        row("console", "readOnly", true);
        // Zero width keeps the text cursor from being drawn in the read-only console.
        row("console", "cursorWidth", 0);
        row("console", "plainText", QString());
        row("pushButton_sendUart", "text", QStringLiteral("Отправить (Enter)"));
        row("pushButton_sendUart", "minimumSize", QSize(120, 0));
        row("pushButton_macros", "text", QStringLiteral("Макросы..."));
        row("comboBox_EOF", "count", 5);
        // The index and the text describe the same choice, so inserting an item before it breaks
        // at least one of the two rows. The full item list is checked in comboItems().
        row("comboBox_EOF", "currentIndex", 2);
        row("comboBox_EOF", "currentText", QStringLiteral("LF, \\n, 0x0A"));
        row("comboBox_EOF", "enabled", true);
        row("comboBox_EOF", "sizePolicy", policy(QSizePolicy::Minimum, QSizePolicy::Fixed));
        row("comboBox_EOF", "minimumSize", QSize(200, 0));
        row("comboBox_EOF", "layoutDirection", int(Qt::LeftToRight));
        row("comboBox_EOF", "sizeAdjustPolicy", int(QComboBox::AdjustToContentsOnFirstShow));

        row("canvas", "sizePolicy", policy(QSizePolicy::Expanding, QSizePolicy::Expanding));
        row("pushButton_help", "text", QStringLiteral("Справка"));
        row("pushButton_help", "maximumSize", noMax);
        row("comboBox_vibroparameter", "count", 3);
        row("comboBox_vibroparameter", "currentIndex", 0);
        row("comboBox_vibroparameter", "currentText", QStringLiteral("Виброускорение"));
        row("checkBox_need_to_plot", "checked", false);
        row("checkBox_need_to_plot", "text", QStringLiteral("Отрисовка графика"));

        row("lineEdiSlaveAddr", "text", QStringLiteral("1"));
        row("lineEdiSlaveAddr", "alignment", centred);
        row("lineEdiSlaveAddr", "sizePolicy", policy(QSizePolicy::Preferred, QSizePolicy::Fixed));
        // Only the width is limited, to 60 pixels; the height keeps the widget default.
        row("lineEdiSlaveAddr", "maximumSize", QSize(60, QWIDGETSIZE_MAX));
        row("comboBoxPorts", "count", 0);
        // An empty combo box has no current item, which Qt reports as -1. This depends on the
        // empty port lister set in initTestCase().
        row("comboBoxPorts", "currentIndex", -1);
        row("comboBoxPorts", "sizePolicy", policy(QSizePolicy::Preferred, QSizePolicy::Preferred));
        row("comboBoxPorts", "minimumSize", QSize(0, 0));
        row("pushButtonOpenPort", "text", QStringLiteral("Подключиться"));
        row("pushButtonOpenPort", "enabled", true);
        row("pushButtonOpenPort", "sizePolicy", policy(QSizePolicy::Preferred, QSizePolicy::Preferred));
        row("pushButtonOpenPort", "minimumSize", QSize(0, 0));
        row("pushButtonOpenPort", "maximumSize", noMax);
        row("label_address", "text", QStringLiteral("Адрес устройства"));
        row("label_address", "minimumSize", QSize(0, 0));

        // The width equals the 692 of the window size at the top of the table, so the two rows
        // change together.
        row("menuBar", "geometry", QRect(0, 0, 692, 21));
        row("menuBar", "minimumSize", QSize(0, 0));
        row("menuBar", "defaultUp", false);
        row("menuService", "title", QStringLiteral("Сервис"));
        row("menuService", "tearOffEnabled", false);
        row("menuService", "separatorsCollapsible", true);
        row("menuService", "toolTipsVisible", true);
        row("menuSettings", "title", QStringLiteral("Настройки"));
    }

    // Runs once for each row of properties_data(). It resolves the object, makes sure the property
    // is declared, and then compares the values.
    void properties()
    {
        QFETCH(QString, objectName);
        QFETCH(QString, property);
        QFETCH(QVariant, expected);

        QObject* target = object(objectName);
        QVERIFY2(target, qPrintable(objectName + QStringLiteral(" not found")));
        // property() returns an invalid variant for an undeclared name, and toInt() turns that
        // into 0. Without this check, a misspelt property in a row expecting 0, such as
        // "currentIndex", would pass.
        QVERIFY2(target->metaObject()->indexOfProperty(qPrintable(property)) >= 0,
                 qPrintable(property + QStringLiteral(" is not a property")));
        const QVariant actual = target->property(qPrintable(property));
        // Enum and flag properties come back as variants of their own type, which need not equal a
        // variant holding an int. Converting both sides to int compares the numbers; other types
        // are compared as variants.
        if (expected.userType() == QMetaType::Int)
            QCOMPARE(actual.toInt(), expected.toInt());
        else
            QCOMPARE(actual, expected);
    }

    // The form's pointers are the objects found by name, of the listed classes.
    void membersAreTheNamedObjects()
    {
        MainWindowForm* f = form();
        QCOMPARE(window->objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(window->centralWidget(), f->centralWidget);
        QCOMPARE(window->statusBar(), f->statusBar);
        QCOMPARE(f->statusBar->objectName(), QStringLiteral("statusBar"));
        // QCOMPARE needs both arguments to have the same type, hence the casts to a common base
        // class here and below.
        QCOMPARE(window->menuBar(), static_cast<QWidget*>(f->menuBar));
        QCOMPARE(f->centralWidget->layout(), static_cast<QLayout*>(f->gridLayout));
        QCOMPARE(f->tab_config->layout(), static_cast<QLayout*>(f->gridLayout_2));
        QCOMPARE(f->tab_data->layout(), static_cast<QLayout*>(f->gridLayout_3));
        QCOMPARE(f->tab_console->layout(), static_cast<QLayout*>(f->gridLayout_5));
        QCOMPARE(f->tab_plot->layout(), static_cast<QLayout*>(f->gridLayout_4));
        // The typed search returns null if the object has the right name but another class, so
        // name and class are checked in one step.
        QCOMPARE(window->findChild<QCustomPlot*>(QStringLiteral("canvas")), f->canvas);
        QCOMPARE(window->findChild<QTableWidget*>(QStringLiteral("tableCfg")), f->tableCfg);
        QCOMPARE(window->findChild<QTableWidget*>(QStringLiteral("tableStatus")), f->tableStatus);
        QCOMPARE(f->canvas->parentWidget(), f->tab_plot);
        // A spacer is a layout item and not a QObject, so it has no object name and can be reached
        // only through the form's pointer. layoutCells() treats it separately for the same reason.
        QVERIFY(f->horizontalSpacer->widget() == nullptr);
        // With the window as parent, the actions are found by name and are deleted together with
        // it.
        for (QAction* action : {f->action_aboutSoftware_3, f->action_exit, f->action_softwareIdData,
                                f->action, f->action_ru, f->action_en})
            QCOMPARE(action->parent(), static_cast<QObject*>(window));
        QCOMPARE(window->findChildren<QToolBar*>().size(), 0);
        QCOMPARE(window->findChildren<QDockWidget*>().size(), 0);
    }

    void fontsAndHeaders()
    {
        MainWindowForm* f = form();
        QCOMPARE(f->tableStatus->font().pointSize(), 9);
        QVERIFY(!f->comboBoxPorts->font().bold());
        // 50 is QFont::Normal on the weight scale used here, so this also rules out weights that
        // are neither bold nor normal.
        QCOMPARE(f->comboBoxPorts->font().weight(), 50);

        for (QTableWidget* table : {f->tableCfg, f->tableStatus}) {
            // isHidden() tells whether the header itself was hidden. isVisible() would be false
            // for any child as long as the window is not shown, and so would prove nothing.
            QVERIFY(table->horizontalHeader()->isHidden());
            QVERIFY(table->verticalHeader()->isHidden());
            QVERIFY(!table->verticalHeader()->cascadingSectionResizes());
        }
        QHeaderView* statusColumns = f->tableStatus->horizontalHeader();
        QCOMPARE(statusColumns->minimumSectionSize(), 30);
        QCOMPARE(statusColumns->defaultSectionSize(), 100);
        QVERIFY(statusColumns->stretchLastSection());
        QHeaderView* statusRows = f->tableStatus->verticalHeader();
        QCOMPARE(statusRows->minimumSectionSize(), 20);
        QCOMPARE(statusRows->defaultSectionSize(), 30);
        QVERIFY(!statusRows->stretchLastSection());
    }

    void comboItems()
    {
        // The order counts, since index 2 is the form's default. In that item "LF, " fills
        // positions 0 to 3, so position 4 must hold a backslash, followed by the letter n.
        const QStringList terminators{QStringLiteral("Без терминального символа"),
                                      QStringLiteral("CR, \\r, 0x0D"), QStringLiteral("LF, \\n, 0x0A"),
                                      QStringLiteral("CRLF, \\r\\n, 0x0D0A"),
                                      QStringLiteral("LFCR, \\n\\r, 0x0A0D")};
        const QStringList quantities{QStringLiteral("Виброускорение"), QStringLiteral("Виброскорость"),
                                     QStringLiteral("Виброперемещение")};
        QStringList eof, vibro;
        for (int i = 0; i < form()->comboBox_EOF->count(); ++i)
            eof << form()->comboBox_EOF->itemText(i);
        for (int i = 0; i < form()->comboBox_vibroparameter->count(); ++i)
            vibro << form()->comboBox_vibroparameter->itemText(i);
        QCOMPARE(eof, terminators);
        QCOMPARE(vibro, quantities);
        // Two characters, not a control character.
        QCOMPARE(form()->comboBox_EOF->itemText(2).at(4), QLatin1Char('\\'));
    }

    void tabTitlesInOrder()
    {
        QTabWidget* tabs = form()->tabWidget;
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        QCOMPARE(titles, (QStringList{QStringLiteral("Конфигурация"), QStringLiteral("Данные"),
                                      QStringLiteral("Консоль"), QStringLiteral("Графики")}));
        // Titles alone would not reveal two swapped pages, so each position is also compared with
        // its page. Code that selects a tab by number depends on this order.
        QCOMPARE(tabs->widget(0), form()->tab_config);
        QCOMPARE(tabs->widget(1), form()->tab_data);
        QCOMPARE(tabs->widget(2), form()->tab_console);
        QCOMPARE(tabs->widget(3), form()->tab_plot);
        QCOMPARE(tabs->currentWidget(), form()->tab_config);
    }

    // Each row names a grid, an item in it, and the item's first row and column with both spans.
    // Row numbers may leave gaps, as in the first grid, which uses rows 0 and 2.
    void layoutCells_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("rowSpan");
        QTest::addColumn<int>("columnSpan");

        auto cell = [](const char* layout, const char* item, int row, int column, int rowSpan, int columnSpan) {
            QTest::addRow("%s/%s", layout, item) << QString::fromLatin1(layout) << QString::fromLatin1(item)
                                                 << row << column << rowSpan << columnSpan;
        };
        cell("gridLayout", "label_address", 0, 0, 1, 1);
        cell("gridLayout", "lineEdiSlaveAddr", 0, 1, 1, 1);
        // This box covers columns 2 to 4 and the button after it 5 and 6. With the two single
        // cells before them that makes 1 + 1 + 3 + 2 = 7 columns, the span of the tab widget
        // below.
        cell("gridLayout", "comboBoxPorts", 0, 2, 1, 3);
        cell("gridLayout", "pushButtonOpenPort", 0, 5, 1, 2);
        cell("gridLayout", "tabWidget", 2, 0, 1, 7);
        cell("gridLayout_2", "tableCfg", 0, 1, 1, 2);
        cell("gridLayout_2", "pushButtonCfgRead", 1, 1, 1, 1);
        cell("gridLayout_2", "pushButtonCfgWrite", 1, 2, 1, 1);
        cell("gridLayout_3", "tableStatus", 0, 0, 1, 4);
        cell("gridLayout_3", "label", 3, 0, 1, 1);
        cell("gridLayout_3", "spinBoxStatusTime", 3, 1, 1, 1);
        cell("gridLayout_3", "label_counter_state", 3, 2, 1, 1);
        cell("gridLayout_3", "horizontalSpacer", 3, 3, 1, 1);
        cell("gridLayout_5", "console", 0, 0, 1, 3);
        cell("gridLayout_5", "checkBox_consoleViewTime", 2, 0, 1, 1);
        cell("gridLayout_5", "checkBox_consoleAutoscroll", 2, 1, 1, 1);
        cell("gridLayout_5", "comboBox_EOF", 2, 2, 1, 1);
        cell("gridLayout_5", "pushButton_clearConsole", 3, 0, 1, 1);
        cell("gridLayout_5", "lineEdit_commandUart", 3, 1, 1, 1);
        // A nested layout fills this cell; its own two buttons are checked in
        // layoutsHoldNothingElse().
        cell("gridLayout_5", "horizontalLayout", 3, 2, 1, 1);
        cell("gridLayout_4", "canvas", 0, 0, 1, 5);
        cell("gridLayout_4", "comboBox_vibroparameter", 3, 0, 1, 1);
        cell("gridLayout_4", "checkBox_need_to_plot", 3, 1, 1, 1);
        // The button sits in the last of the five columns under the canvas, while columns 2 and 3
        // stay empty.
        cell("gridLayout_4", "pushButton_help", 3, 4, 1, 1);
    }

    // Finds the item's index in the grid first and then compares the cell it occupies. The lookup
    // depends on the kind of item: spacers by pointer, widgets and nested layouts by object name.
    void layoutCells()
    {
        QFETCH(QString, layout);
        QFETCH(QString, item);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, rowSpan);
        QFETCH(int, columnSpan);

        auto* grid = window->findChild<QGridLayout*>(layout);
        QVERIFY(grid);
        // Stays -1 when nothing matches, and indexOf() gives -1 too when the object exists but
        // lies in another layout. Both cases stop at the check below, before the index is used.
        int index = -1;
        if (item == QLatin1String("horizontalSpacer")) {
            for (int i = 0; i < grid->count(); ++i) {
                if (grid->itemAt(i) == form()->horizontalSpacer)
                    index = i;
            }
        } else if (auto* widget = window->findChild<QWidget*>(item)) {
            index = grid->indexOf(widget);
        } else if (auto* inner = window->findChild<QLayout*>(item)) {
            index = grid->indexOf(inner);
        }
        QVERIFY2(index >= 0, qPrintable(item + QStringLiteral(" is not in ") + layout));
        // Starting at -1 makes a position that was not filled in differ from any expected cell.
        int r = -1, c = -1, rs = -1, cs = -1;
        grid->getItemPosition(index, &r, &c, &rs, &cs);
        QCOMPARE(r, row);
        QCOMPARE(c, column);
        QCOMPARE(rs, rowSpan);
        QCOMPARE(cs, columnSpan);
        // No alignment flag means that the item fills its whole cell instead of keeping its hint
        // size at one side.
        QCOMPARE(int(grid->itemAt(index)->alignment()), 0);
    }

    // layoutCells() proves that the listed items are in place but would not notice an extra one.
    // The counts close that gap: 5 + 3 + 5 + 7 + 4 = 24, the number of rows in its table. An item
    // added to the form needs a new row there and a higher count here.
    void layoutsHoldNothingElse()
    {
        MainWindowForm* f = form();
        QCOMPARE(f->gridLayout->count(), 5);
        QCOMPARE(f->gridLayout_2->count(), 3);
        QCOMPARE(f->gridLayout_3->count(), 5);
        QCOMPARE(f->gridLayout_5->count(), 7);
        QCOMPARE(f->gridLayout_4->count(), 4);

        QCOMPARE(f->horizontalLayout->count(), 2);
        QCOMPARE(f->horizontalLayout->itemAt(0)->widget(), static_cast<QWidget*>(f->pushButton_sendUart));
        QCOMPARE(f->horizontalLayout->itemAt(1)->widget(), static_cast<QWidget*>(f->pushButton_macros));
        QCOMPARE(f->horizontalLayout->stretch(0), 0);
        QCOMPARE(f->horizontalLayout->stretch(1), 0);

        QCOMPARE(f->horizontalSpacer->sizeHint(), QSize(40, 20));
        // Expanding horizontally, the spacer takes up spare width in its row, while its height
        // stays at the hint unless the row grows.
        QCOMPARE(f->horizontalSpacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(f->horizontalSpacer->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    }

    void menuBarReadsServiceThenSettings()
    {
        QStringList titles;
        for (QAction* entry : window->menuBar()->actions())
            titles << entry->text();
        QCOMPARE(titles, (QStringList{QStringLiteral("Сервис"), QStringLiteral("Настройки"),
                                      QStringLiteral("Language"), QStringLiteral("О программе...")}));
        // The first two entries must open the form's own menus and not just carry the same titles.
        // Indexes 0 and 1 are safe to use because the title list has been compared before.
        QCOMPARE(window->menuBar()->actions().at(0)->menu(), form()->menuService);
        QCOMPARE(window->menuBar()->actions().at(1)->menu(), form()->menuSettings);
    }

    // The form alone; the window adds entries of its own.
    void serviceMenuHoldsSeparatorThenExit()
    {
        // A plain main window shows what the form alone provides. The window class puts one more
        // entry in front of these two, so its service menu holds three.
        QMainWindow plain;
        MainWindowForm bare;
        bare.setupForm(&plain);
        const QList<QAction*> entries = bare.menuService->actions();
        QCOMPARE(entries.size(), 2);
        QVERIFY(entries.at(0)->isSeparator());
        QCOMPARE(entries.at(1), bare.action_exit);
        QCOMPARE(entries.at(1)->text(), QStringLiteral("Выход"));
    }

    void unplacedActionsAreUnreachable()
    {
        QMainWindow plain;
        MainWindowForm f;
        f.setupForm(&plain);
        // An action without an associated widget sits in no menu or bar of the form. Placing one
        // of these in the form makes this test fail, even if the window would have added it
        // anyway.
        for (QAction* action : {f.action_aboutSoftware_3, f.action_softwareIdData, f.action, f.action_ru,
                                f.action_en})
            QVERIFY2(action->associatedWidgets().isEmpty(), qPrintable(action->objectName()));
        // The exit action is the exception, and it appears in exactly one place.
        QCOMPARE(f.action_exit->associatedWidgets(), QList<QWidget*>{f.menuService});
    }

    // The window's own "on_" slots all find their objects; none prints a mismatch.
    void autoConnectionOfTheWindowIsQuiet()
    {
        // Reads what was recorded since initTestCase(). It has to stay above
        // namesReachTheirSlots(), which clears the list; after that, a warning from the shared
        // window would be lost.
        QCOMPARE(connectWarnings, QStringList());
    }

    // The column headers are hidden, so the captions are ordinary cells in row 0. Any data rows
    // come after them, and code that walks these tables has to start at row 1.
    void bareFormHasOnlyTheCaptionRows()
    {
        QMainWindow plain;
        MainWindowForm bare;
        bare.setupForm(&plain);
        QCOMPARE(plain.objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(bare.tableCfg->rowCount(), 1);
        QCOMPARE(bare.tableCfg->columnCount(), 4);
        QCOMPARE(bare.tableStatus->rowCount(), 1);
        QCOMPARE(bare.tableStatus->columnCount(), 3);
        QStringList cfgCaptions, statusCaptions;
        for (int column = 0; column < 4; ++column)
            cfgCaptions << bare.tableCfg->item(0, column)->text();
        for (int column = 0; column < 3; ++column)
            statusCaptions << bare.tableStatus->item(0, column)->text();
        QCOMPARE(cfgCaptions, (QStringList{QStringLiteral("Адрес"), QStringLiteral("Обозначение"),
                                           QStringLiteral("Значение"), QStringLiteral("Выбор")}));
        QCOMPARE(statusCaptions, (QStringList{QStringLiteral("Адрес"), QStringLiteral("Обозначение"),
                                              QStringLiteral("Значение")}));
    }

    // The form names the window only if it has no name yet, so "X" survives. The title is set in
    // either case.
    void namedWindowKeepsItsName()
    {
        QMainWindow plain;
        plain.setObjectName(QStringLiteral("X"));
        MainWindowForm named;
        named.setupForm(&plain);
        QCOMPARE(plain.objectName(), QStringLiteral("X"));
        QCOMPARE(plain.windowTitle(), QStringLiteral("РЗ40-Сервис"));
    }

    // Each object name matches its slot, so the handlers of the window reach their widgets.
    void namesReachTheirSlots()
    {
        AutoConnectProbe probe;
        MainWindowForm probed;
        // Drops what earlier forms may have printed, so the comparison below concerns the probe
        // alone.
        connectWarnings.clear();
        probed.setupForm(&probe);
        // Checked before any signal is raised: a slot without a matching object would print a
        // warning during setupForm().
        QCOMPARE(connectWarnings, QStringList());

        // Disabled buttons ignore click(), so their signals are raised directly.
        emit probed.pushButtonOpenPort->clicked();
        emit probed.pushButtonCfgWrite->clicked();
        emit probed.pushButtonCfgRead->clicked();
        // Cell (0, 1) is the second caption, so the slot must record "tableCfg:Обозначение".
        emit probed.tableCfg->itemClicked(probed.tableCfg->item(0, 1));
        emit probed.pushButton_help->clicked();
        // An enabled action can be triggered normally, unlike the disabled buttons above.
        probed.action_softwareIdData->trigger();
        probed.action_exit->trigger();
        emit probed.pushButton_sendUart->clicked();
        emit probed.pushButton_clearConsole->clicked();
        // Nine signals must give nine entries in the same order. Comparing the whole list catches
        // a missing, doubled or crossed connection.
        QCOMPARE(probe.calls,
                 (QStringList{QStringLiteral("pushButtonOpenPort"), QStringLiteral("pushButtonCfgWrite"),
                              QStringLiteral("pushButtonCfgRead"), QStringLiteral("tableCfg:Обозначение"),
                              QStringLiteral("pushButton_help"), QStringLiteral("action_softwareIdData"),
                              QStringLiteral("action_exit"), QStringLiteral("pushButton_sendUart"),
                              QStringLiteral("pushButton_clearConsole")}));
    }

    // Retranslating puts back the form's own texts and touches nothing else.
    void retranslatePutsBackOwnTexts()
    {
        QMainWindow plain;
        MainWindowForm f;
        f.setupForm(&plain);
        // The first three changes replace texts that the form itself sets. The rest change state,
        // such as selections, a check mark and a number, which must survive.
        f.lineEdiSlaveAddr->setText(QStringLiteral("17"));
        f.pushButtonOpenPort->setText(QStringLiteral("Отключиться"));
        f.label_counter_state->setText(QStringLiteral("Счетчик: 5/4"));
        f.comboBox_EOF->setCurrentIndex(4);
        f.comboBox_vibroparameter->setCurrentIndex(1);
        f.checkBox_consoleViewTime->setChecked(false);
        f.spinBoxStatusTime->setValue(300);
        f.tabWidget->setCurrentIndex(3);
        // Switched on because retranslating writes to the table's cells, and the setting has to be
        // the same afterwards.
        f.tableCfg->setSortingEnabled(true);
        f.retranslateForm(&plain);
        // The address "17" goes back to "1", because the field's content is one of the form's
        // texts. The same happens to the button caption and the counter, so code that retranslates
        // a window in use must set these three again.
        QCOMPARE(f.lineEdiSlaveAddr->text(), QStringLiteral("1"));
        QCOMPARE(f.pushButtonOpenPort->text(), QStringLiteral("Подключиться"));
        QCOMPARE(f.label_counter_state->text(), QStringLiteral("Счетчик: "));
        // The selection stays on the fifth item although the item texts belong to the form.
        QCOMPARE(f.comboBox_EOF->currentIndex(), 4);
        QCOMPARE(f.comboBox_vibroparameter->currentIndex(), 1);
        QVERIFY(!f.checkBox_consoleViewTime->isChecked());
        QCOMPARE(f.spinBoxStatusTime->value(), 300);
        QCOMPARE(f.tabWidget->currentIndex(), 3);
        QVERIFY(f.tableCfg->isSortingEnabled());
        // The last caption is still in row 0, column 3, with sorting switched on.
        QCOMPARE(f.tableCfg->item(0, 3)->text(), QStringLiteral("Выбор"));
    }
};

// Creates the application object before any test runs, which the widgets need. The moc output
// included below serves both the probe and the test class.
QTEST_MAIN(FormTest)
#include "tst_form.moc"
