#pragma once

class QAction;
class QCheckBox;
class QComboBox;
class QCustomPlot;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPushButton;
class QSpacerItem;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QTextEdit;
class QWidget;

// The widgets of the main window: non-owning pointers, each named by its object name.
// The objects belong to the window's parent-child tree.
struct MainWindowForm
{
    QAction* action_aboutSoftware_3 = nullptr;
    QAction* action_exit = nullptr;
    QAction* action_softwareIdData = nullptr;
    QAction* action = nullptr;
    QAction* action_ru = nullptr;
    QAction* action_en = nullptr;
    QWidget* centralWidget = nullptr;
    QGridLayout* gridLayout = nullptr;
    QTabWidget* tabWidget = nullptr;
    QWidget* tab_config = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QTableWidget* tableCfg = nullptr;
    QPushButton* pushButtonCfgWrite = nullptr;
    QPushButton* pushButtonCfgRead = nullptr;
    QWidget* tab_data = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QSpinBox* spinBoxStatusTime = nullptr;
    QLabel* label_counter_state = nullptr;
    QTableWidget* tableStatus = nullptr;
    QLabel* label = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QWidget* tab_console = nullptr;
    QGridLayout* gridLayout_5 = nullptr;
    QLineEdit* lineEdit_commandUart = nullptr;
    QCheckBox* checkBox_consoleViewTime = nullptr;
    QPushButton* pushButton_clearConsole = nullptr;
    QCheckBox* checkBox_consoleAutoscroll = nullptr;
    QTextEdit* console = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* pushButton_sendUart = nullptr;
    QPushButton* pushButton_macros = nullptr;
    QComboBox* comboBox_EOF = nullptr;
    QWidget* tab_plot = nullptr;
    QGridLayout* gridLayout_4 = nullptr;
    QCustomPlot* canvas = nullptr;
    QPushButton* pushButton_help = nullptr;
    QComboBox* comboBox_vibroparameter = nullptr;
    QCheckBox* checkBox_need_to_plot = nullptr;
    QLineEdit* lineEdiSlaveAddr = nullptr;
    QComboBox* comboBoxPorts = nullptr;
    QPushButton* pushButtonOpenPort = nullptr;
    QLabel* label_address = nullptr;
    QStatusBar* statusBar = nullptr;
    QMenuBar* menuBar = nullptr;
    QMenu* menuService = nullptr;
    QMenu* menuSettings = nullptr;

    // Builds the whole widget tree on the window, labels it and connects the "on_" slots by name.
    void setupForm(QMainWindow* window);
    // Sets every translatable text again; also puts back the address field, the connect
    // button's text and the counter label.
    void retranslateForm(QMainWindow* window);
};
