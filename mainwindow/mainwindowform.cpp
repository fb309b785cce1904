/*
 * Builds the main window in code: actions, a tab widget with four pages, the connection row above
 * it, a status bar and a menu bar. setupForm creates the objects, mostly through small helpers
 * that set a parent and an object name, and stores their pointers in MainWindowForm. Tabs, combo
 * entries and caption cells are made empty; retranslateForm fills them by position, so it can run
 * only after they exist. Connecting slots by object name comes last, when the tree is whole and
 * the starting values are set.
 */
#include "mainwindowform.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

#include <qcustomplot.h>

namespace {

// Qt's own default for a maximum size, so a side given this value has no limit; lineEdiSlaveAddr
// uses it for its height alone, while its width stops at 60.
constexpr int MaxSize = QWIDGETSIZE_MAX;

void setPolicy(QWidget* widget, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    QSizePolicy policy(horizontal, vertical);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    // A new QSizePolicy starts with height-for-width off, so the flag is copied from the widget's
    // present policy; this has to happen before setSizePolicy replaces that policy.
    policy.setHeightForWidth(widget->sizePolicy().hasHeightForWidth());
    widget->setSizePolicy(policy);
}

QGridLayout* newGrid(QWidget* page, const char* name)
{
    // Passing the page to the constructor installs the grid as the page's layout and makes the
    // page its owner. A widget holds only one layout, so call this once per page.
    auto* grid = new QGridLayout(page);
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setObjectName(QString::fromLatin1(name));
    return grid;
}

QAction* newAction(QMainWindow* window, const char* name)
{
    // The window owns the action, but that alone shows it nowhere; it has to be added to a menu,
    // as setupForm does with action_exit.
    auto* action = new QAction(window);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// A parent, when given, deletes the widget. Null is passed for the tab pages, which have no owner
// until addTab takes them.
template <typename W>
W* newWidget(QWidget* parent, const char* name)
{
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A table whose row 0 holds caption cells; the register rows are added by the table loader.
QTableWidget* newCaptionTable(QWidget* parent, const char* name, int columns)
{
    auto* table = new QTableWidget(parent);
    // A new table has 0 rows and 0 columns, and setItem can fill only a cell that exists, so the
    // size comes first: for tableStatus, 0 columns become 3 and 0 rows become 1.
    if (table->columnCount() < columns)
        table->setColumnCount(columns);
    if (table->rowCount() < 1)
        table->setRowCount(1);
    // Fresh cells hold no item, and setCaptions skips a cell without one, so these empty items are
    // what lets the captions appear. The table owns them.
    for (int column = 0; column < columns; ++column)
        table->setItem(0, column, new QTableWidgetItem());
    table->setObjectName(QString::fromLatin1(name));
    table->setRowCount(1);
    table->setColumnCount(columns);
    return table;
}

// Writes the captions into row 0 by position, so their order is the column order. Other rows are
// left alone, which lets retranslateForm relabel a table that already has register rows.
void setCaptions(QTableWidget* table, const QStringList& captions)
{
    const bool sorting = table->isSortingEnabled();
    // With sorting on, changing a cell's text can re-sort the rows, and row 0 could move away
    // between two captions. Sorting is therefore off during the loop and then put back as it was.
    table->setSortingEnabled(false);
    for (int column = 0; column < captions.size(); ++column) {
        // item() gives null for a cell without an item and for a column past the last, so surplus
        // captions are dropped.
        if (QTableWidgetItem* item = table->item(0, column))
            item->setText(captions.at(column));
    }
    table->setSortingEnabled(sorting);
}

} // namespace

// Call it once per window, before anything reads the pointers: a further call would create a
// second set of objects and overwrite the pointers to the first. The window must not be null.
void MainWindowForm::setupForm(QMainWindow* window)
{
    // A name the caller has already given the window is kept.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("MainWindow"));
    window->setEnabled(true);
    window->resize(692, 831);
    setPolicy(window, QSizePolicy::Preferred, QSizePolicy::Preferred);
    window->setMinimumSize(0, 0);
    window->setMaximumSize(MaxSize, MaxSize);
    window->setBaseSize(0, 0);
    window->setContextMenuPolicy(Qt::DefaultContextMenu);
    window->setDocumentMode(true);

    action_aboutSoftware_3 = newAction(window, "action_aboutSoftware_3");
    action_exit = newAction(window, "action_exit");
    action_softwareIdData = newAction(window, "action_softwareIdData");
    action = newAction(window, "action");
    action_ru = newAction(window, "action_ru");
    action_en = newAction(window, "action_en");

    centralWidget = newWidget<QWidget>(window, "centralWidget");
    setPolicy(centralWidget, QSizePolicy::Preferred, QSizePolicy::Preferred);
    centralWidget->setMaximumSize(MaxSize, MaxSize);
    // The outer grid has seven columns. Row 0 shares them out as address label 1, address field 1,
    // port list 3 and connect button 2; the tab widget in row 2 spans all seven.
    gridLayout = newGrid(centralWidget, "gridLayout");

    tabWidget = newWidget<QTabWidget>(centralWidget, "tabWidget");
    setPolicy(tabWidget, QSizePolicy::Preferred, QSizePolicy::Preferred);
    tabWidget->setAutoFillBackground(false);
    tabWidget->setTabPosition(QTabWidget::North);
    tabWidget->setTabShape(QTabWidget::Rounded);
    tabWidget->setUsesScrollButtons(true);
    tabWidget->setDocumentMode(true);
    tabWidget->setTabsClosable(false);
    tabWidget->setMovable(false);

    // Page "Конфигурация"
    tab_config = newWidget<QWidget>(nullptr, "tab_config");
    // The page has no parent yet, but its grid and widgets already belong to it, so addTab can
    // later move the whole page into the tab widget in one step.
    gridLayout_2 = newGrid(tab_config, "gridLayout_2");
    tableCfg = newCaptionTable(tab_config, "tableCfg", 4);
    tableCfg->setEnabled(true);
    setPolicy(tableCfg, QSizePolicy::Expanding, QSizePolicy::Expanding);
    tableCfg->setFrameShape(QFrame::StyledPanel);
    tableCfg->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tableCfg->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    tableCfg->setAutoScroll(true);
    tableCfg->setAlternatingRowColors(true);
    tableCfg->setSortingEnabled(false);
    // Row 0 carries the captions, so the built-in headers are hidden. The captions therefore
    // scroll with the content and count as a row: the first row below them is row 1.
    tableCfg->horizontalHeader()->setVisible(false);
    tableCfg->verticalHeader()->setVisible(false);
    tableCfg->verticalHeader()->setCascadingSectionResizes(false);
    gridLayout_2->addWidget(tableCfg, 0, 1, 1, 2);
    pushButtonCfgWrite = newWidget<QPushButton>(tab_config, "pushButtonCfgWrite");
    // Both configuration buttons start disabled, and neither setupForm nor retranslateForm enables
    // them; that is left to the code using the form.
    pushButtonCfgWrite->setEnabled(false);
    gridLayout_2->addWidget(pushButtonCfgWrite, 1, 2, 1, 1);
    pushButtonCfgRead = newWidget<QPushButton>(tab_config, "pushButtonCfgRead");
    pushButtonCfgRead->setEnabled(false);
    gridLayout_2->addWidget(pushButtonCfgRead, 1, 1, 1, 1);
    // addTab makes the tab widget the page's owner and gives the page the next index:
    // configuration 0, data 1, console 2, plots 3. The empty title is filled by retranslateForm.
    tabWidget->addTab(tab_config, QString());

    // Page "Данные"
    tab_data = newWidget<QWidget>(nullptr, "tab_data");
    gridLayout_3 = newGrid(tab_data, "gridLayout_3");
    spinBoxStatusTime = newWidget<QSpinBox>(tab_data, "spinBoxStatusTime");
    spinBoxStatusTime->setMinimumSize(50, 0);
    spinBoxStatusTime->setMinimum(1);
    // The range must come before the value: a new spin box stops at 99, so setValue(1000) before
    // this line would leave 99. Steps are cut at the bounds too: up from 9980 gives 10000, down
    // from 30 gives 1, so 0 is never reached.
    spinBoxStatusTime->setMaximum(10000);
    spinBoxStatusTime->setSingleStep(50);
    spinBoxStatusTime->setValue(1000);
    gridLayout_3->addWidget(spinBoxStatusTime, 3, 1, 1, 1);
    label_counter_state = newWidget<QLabel>(tab_data, "label_counter_state");
    label_counter_state->setMinimumSize(200, 0);
    label_counter_state->setMaximumSize(MaxSize, MaxSize);
    gridLayout_3->addWidget(label_counter_state, 3, 2, 1, 1);
    tableStatus = newCaptionTable(tab_data, "tableStatus", 3);
    setPolicy(tableStatus, QSizePolicy::Preferred, QSizePolicy::Preferred);
    QFont statusFont;
    statusFont.setPointSize(9);
    tableStatus->setFont(statusFont);
    tableStatus->setFrameShape(QFrame::StyledPanel);
    tableStatus->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    tableStatus->setAlternatingRowColors(true);
    tableStatus->setSortingEnabled(false);
    tableStatus->horizontalHeader()->setVisible(false);
    tableStatus->horizontalHeader()->setMinimumSectionSize(30);
    tableStatus->horizontalHeader()->setDefaultSectionSize(100);
    // The first two columns start 100 wide and the third takes the rest of the table's width.
    tableStatus->horizontalHeader()->setStretchLastSection(true);
    tableStatus->verticalHeader()->setVisible(false);
    tableStatus->verticalHeader()->setCascadingSectionResizes(false);
    tableStatus->verticalHeader()->setMinimumSectionSize(20);
    tableStatus->verticalHeader()->setDefaultSectionSize(30);
    tableStatus->verticalHeader()->setStretchLastSection(false);
    gridLayout_3->addWidget(tableStatus, 0, 0, 1, 4);
    label = newWidget<QLabel>(tab_data, "label");
    gridLayout_3->addWidget(label, 3, 0, 1, 1);
    // Takes up the spare width of row 3, keeping the label, spin box and counter on the left. A
    // spacer is no QObject, so the grid layout deletes it, not the parent-child tree.
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    gridLayout_3->addItem(horizontalSpacer, 3, 3, 1, 1);
    tabWidget->addTab(tab_data, QString());

    // Page "Консоль"
    tab_console = newWidget<QWidget>(nullptr, "tab_console");
    gridLayout_5 = newGrid(tab_console, "gridLayout_5");
    lineEdit_commandUart = newWidget<QLineEdit>(tab_console, "lineEdit_commandUart");
    lineEdit_commandUart->setAlignment(Qt::AlignCenter);
    gridLayout_5->addWidget(lineEdit_commandUart, 3, 1, 1, 1);
    checkBox_consoleViewTime = newWidget<QCheckBox>(tab_console, "checkBox_consoleViewTime");
    checkBox_consoleViewTime->setChecked(true);
    gridLayout_5->addWidget(checkBox_consoleViewTime, 2, 0, 1, 1);
    pushButton_clearConsole = newWidget<QPushButton>(tab_console, "pushButton_clearConsole");
    gridLayout_5->addWidget(pushButton_clearConsole, 3, 0, 1, 1);
    checkBox_consoleAutoscroll = newWidget<QCheckBox>(tab_console, "checkBox_consoleAutoscroll");
    checkBox_consoleAutoscroll->setChecked(true);
    gridLayout_5->addWidget(checkBox_consoleAutoscroll, 2, 1, 1, 1);
    console = newWidget<QTextEdit>(tab_console, "console");
    console->setReadOnly(true);
    // Zero width hides the text caret. Code can still add text, since read-only blocks only the
    // user's edits.
    console->setCursorWidth(0);
    gridLayout_5->addWidget(console, 0, 0, 1, 3);
    // Created without a parent; addLayout below hands it to gridLayout_5. The two buttons stay
    // children of tab_console, because a layout arranges widgets without owning them.
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setSpacing(6);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    pushButton_sendUart = newWidget<QPushButton>(tab_console, "pushButton_sendUart");
    pushButton_sendUart->setMinimumSize(120, 0);
    horizontalLayout->addWidget(pushButton_sendUart);
    pushButton_macros = newWidget<QPushButton>(tab_console, "pushButton_macros");
    horizontalLayout->addWidget(pushButton_macros);
    gridLayout_5->addLayout(horizontalLayout, 3, 2, 1, 1);
    comboBox_EOF = new QComboBox(tab_console);
    // One empty entry for each text that retranslateForm sets at indexes 0 to 4. The counts must
    // agree, because setItemText adds no entry for a missing index.
    for (int i = 0; i < 5; ++i)
        comboBox_EOF->addItem(QString());
    comboBox_EOF->setObjectName(QStringLiteral("comboBox_EOF"));
    comboBox_EOF->setEnabled(true);
    setPolicy(comboBox_EOF, QSizePolicy::Minimum, QSizePolicy::Fixed);
    comboBox_EOF->setMinimumSize(200, 0);
    comboBox_EOF->setLayoutDirection(Qt::LeftToRight);
    // The width is worked out when the box is first shown, by which time retranslateForm has
    // filled the entries.
    comboBox_EOF->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    gridLayout_5->addWidget(comboBox_EOF, 2, 2, 1, 1);
    tabWidget->addTab(tab_console, QString());

    // Page "Графики"
    tab_plot = newWidget<QWidget>(nullptr, "tab_plot");
    gridLayout_4 = newGrid(tab_plot, "gridLayout_4");
    canvas = newWidget<QCustomPlot>(tab_plot, "canvas");
    setPolicy(canvas, QSizePolicy::Expanding, QSizePolicy::Expanding);
    gridLayout_4->addWidget(canvas, 0, 0, 1, 5);
    pushButton_help = newWidget<QPushButton>(tab_plot, "pushButton_help");
    pushButton_help->setMaximumSize(MaxSize, MaxSize);
    gridLayout_4->addWidget(pushButton_help, 3, 4, 1, 1);
    comboBox_vibroparameter = new QComboBox(tab_plot);
    // Three entries for the texts set at indexes 0 to 2, under the same rule as comboBox_EOF.
    for (int i = 0; i < 3; ++i)
        comboBox_vibroparameter->addItem(QString());
    comboBox_vibroparameter->setObjectName(QStringLiteral("comboBox_vibroparameter"));
    gridLayout_4->addWidget(comboBox_vibroparameter, 3, 0, 1, 1);
    checkBox_need_to_plot = newWidget<QCheckBox>(tab_plot, "checkBox_need_to_plot");
    gridLayout_4->addWidget(checkBox_need_to_plot, 3, 1, 1, 1);
    tabWidget->addTab(tab_plot, QString());

    gridLayout->addWidget(tabWidget, 2, 0, 1, 7);

    lineEdiSlaveAddr = newWidget<QLineEdit>(centralWidget, "lineEdiSlaveAddr");
    setPolicy(lineEdiSlaveAddr, QSizePolicy::Preferred, QSizePolicy::Fixed);
    lineEdiSlaveAddr->setMaximumSize(60, MaxSize);
    lineEdiSlaveAddr->setAlignment(Qt::AlignCenter);
    gridLayout->addWidget(lineEdiSlaveAddr, 0, 1, 1, 1);
    comboBoxPorts = newWidget<QComboBox>(centralWidget, "comboBoxPorts");
    setPolicy(comboBoxPorts, QSizePolicy::Preferred, QSizePolicy::Preferred);
    comboBoxPorts->setMinimumSize(0, 0);
    QFont portsFont;
    portsFont.setWeight(50);
    comboBoxPorts->setFont(portsFont);
    gridLayout->addWidget(comboBoxPorts, 0, 2, 1, 3);
    pushButtonOpenPort = newWidget<QPushButton>(centralWidget, "pushButtonOpenPort");
    setPolicy(pushButtonOpenPort, QSizePolicy::Preferred, QSizePolicy::Preferred);
    pushButtonOpenPort->setMinimumSize(0, 0);
    pushButtonOpenPort->setMaximumSize(MaxSize, MaxSize);
    gridLayout->addWidget(pushButtonOpenPort, 0, 5, 1, 2);
    label_address = newWidget<QLabel>(centralWidget, "label_address");
    label_address->setMinimumSize(0, 0);
    gridLayout->addWidget(label_address, 0, 0, 1, 1);

    window->setCentralWidget(centralWidget);

    statusBar = newWidget<QStatusBar>(window, "statusBar");
    window->setStatusBar(statusBar);

    menuBar = newWidget<QMenuBar>(window, "menuBar");
    // Only a starting geometry; once setMenuBar hands the bar to the window, the window's layout
    // places it.
    menuBar->setGeometry(QRect(0, 0, 692, 21));
    menuBar->setMinimumSize(0, 0);
    menuBar->setDefaultUp(false);
    menuService = newWidget<QMenu>(menuBar, "menuService");
    menuService->setTearOffEnabled(false);
    menuService->setSeparatorsCollapsible(true);
    menuService->setToolTipsVisible(true);
    menuSettings = newWidget<QMenu>(menuBar, "menuSettings");
    window->setMenuBar(menuBar);
    // Being a child of the menu bar does not show a menu; adding its menuAction does, and the
    // order of these calls is the order on the bar.
    menuBar->addAction(menuService->menuAction());
    menuBar->addAction(menuSettings->menuAction());
    // Collapsible separators are hidden at the top and bottom of a menu, so this one shows only
    // once a visible entry stands above it.
    menuService->addSeparator();
    menuService->addAction(action_exit);

    retranslateForm(window);
    tabWidget->setCurrentIndex(0);
    // Index 2 is the LF entry; it has to change along with the order of the texts in
    // retranslateForm.
    comboBox_EOF->setCurrentIndex(2);
    // Matches the window's slots named on_<object name>_<signal> with its child objects, so
    // renaming an object breaks its link without a compile error. Running it last keeps the
    // starting values set above from calling those slots.
    QMetaObject::connectSlotsByName(window);
}

// Needs a finished setupForm, since the pointers are used unchecked. The context "MainWindow" and
// the source text together form the lookup key, so changing either loses the existing translation;
// without a translation the source text itself is shown.
void MainWindowForm::retranslateForm(QMainWindow* window)
{
    window->setWindowTitle(QCoreApplication::translate("MainWindow", "РЗ40-Сервис"));
    action_aboutSoftware_3->setText(QCoreApplication::translate("MainWindow", "О программе..."));
    action_exit->setText(QCoreApplication::translate("MainWindow", "Выход"));
    action_softwareIdData->setText(QCoreApplication::translate("MainWindow", "Идентификационные данные ПО"));
    action->setText(QCoreApplication::translate("MainWindow", "Скорость обмена"));
    action_ru->setText(QCoreApplication::translate("MainWindow", "ru"));
    action_en->setText(QCoreApplication::translate("MainWindow", "en"));
    setCaptions(tableCfg, {QCoreApplication::translate("MainWindow", "Адрес"), QCoreApplication::translate("MainWindow", "Обозначение"), QCoreApplication::translate("MainWindow", "Значение"), QCoreApplication::translate("MainWindow", "Выбор")});
    pushButtonCfgWrite->setText(QCoreApplication::translate("MainWindow", "Записать"));
    pushButtonCfgRead->setText(QCoreApplication::translate("MainWindow", "Считать все"));
    // Looking the tab up by its page keeps the title on the right tab even if the pages are
    // reordered.
    tabWidget->setTabText(tabWidget->indexOf(tab_config), QCoreApplication::translate("MainWindow", "Конфигурация"));
    label_counter_state->setText(QCoreApplication::translate("MainWindow", "Счетчик: "));
    setCaptions(tableStatus, {QCoreApplication::translate("MainWindow", "Адрес"), QCoreApplication::translate("MainWindow", "Обозначение"), QCoreApplication::translate("MainWindow", "Значение")});
    label->setText(QCoreApplication::translate("MainWindow", "Частота опроса, мс"));
    tabWidget->setTabText(tabWidget->indexOf(tab_data), QCoreApplication::translate("MainWindow", "Данные"));
    checkBox_consoleViewTime->setText(QCoreApplication::translate("MainWindow", "Показать отметки времени"));
    pushButton_clearConsole->setText(QCoreApplication::translate("MainWindow", "Очистить"));
    checkBox_consoleAutoscroll->setText(QCoreApplication::translate("MainWindow", "Автопрокрутка"));
    pushButton_sendUart->setText(QCoreApplication::translate("MainWindow", "Отправить (Enter)"));
    pushButton_macros->setText(QCoreApplication::translate("MainWindow", "Макросы..."));
    // Only the labels change, so the chosen entry survives a language switch. The doubled
    // backslashes below show \r and \n as visible characters, not as control codes.
    comboBox_EOF->setItemText(0, QCoreApplication::translate("MainWindow", "Без терминального символа"));
    comboBox_EOF->setItemText(1, QCoreApplication::translate("MainWindow", "CR, \\r, 0x0D"));
    comboBox_EOF->setItemText(2, QCoreApplication::translate("MainWindow", "LF, \\n, 0x0A"));
    comboBox_EOF->setItemText(3, QCoreApplication::translate("MainWindow", "CRLF, \\r\\n, 0x0D0A"));
    comboBox_EOF->setItemText(4, QCoreApplication::translate("MainWindow", "LFCR, \\n\\r, 0x0A0D"));
    tabWidget->setTabText(tabWidget->indexOf(tab_console), QCoreApplication::translate("MainWindow", "Консоль"));
    pushButton_help->setText(QCoreApplication::translate("MainWindow", "Справка"));
    comboBox_vibroparameter->setItemText(0, QCoreApplication::translate("MainWindow", "Виброускорение"));
    comboBox_vibroparameter->setItemText(1, QCoreApplication::translate("MainWindow", "Виброскорость"));
    comboBox_vibroparameter->setItemText(2, QCoreApplication::translate("MainWindow", "Виброперемещение"));
    checkBox_need_to_plot->setText(QCoreApplication::translate("MainWindow", "Отрисовка графика"));
    tabWidget->setTabText(tabWidget->indexOf(tab_plot), QCoreApplication::translate("MainWindow", "Графики"));
    lineEdiSlaveAddr->setText(QCoreApplication::translate("MainWindow", "1"));
    pushButtonOpenPort->setText(QCoreApplication::translate("MainWindow", "Подключиться"));
    label_address->setText(QCoreApplication::translate("MainWindow", "Адрес устройства"));
    menuService->setTitle(QCoreApplication::translate("MainWindow", "Сервис"));
    menuSettings->setTitle(QCoreApplication::translate("MainWindow", "Настройки"));
}
