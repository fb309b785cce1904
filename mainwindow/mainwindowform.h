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
    QAction* action_aboutSoftware_3;
    QAction* action_exit;
    QAction* action_softwareIdData;
    QAction* action;
    QAction* action_ru;
    QAction* action_en;
    QWidget* centralWidget;
    QGridLayout* gridLayout;
    QTabWidget* tabWidget;
    QWidget* tab_config;
    QGridLayout* gridLayout_2;
    QTableWidget* tableCfg;
    QPushButton* pushButtonCfgWrite;
    QPushButton* pushButtonCfgRead;
    QWidget* tab_data;
    QGridLayout* gridLayout_3;
    QSpinBox* spinBoxStatusTime;
    QLabel* label_counter_state;
    QTableWidget* tableStatus;
    QLabel* label;
    QSpacerItem* horizontalSpacer;
    QWidget* tab_console;
    QGridLayout* gridLayout_5;
    QLineEdit* lineEdit_commandUart;
    QCheckBox* checkBox_consoleViewTime;
    QPushButton* pushButton_clearConsole;
    QCheckBox* checkBox_consoleAutoscroll;
    QTextEdit* console;
    QHBoxLayout* horizontalLayout;
    QPushButton* pushButton_sendUart;
    QPushButton* pushButton_macros;
    QComboBox* comboBox_EOF;
    QWidget* tab_plot;
    QGridLayout* gridLayout_4;
    QCustomPlot* canvas;
    QPushButton* pushButton_help;
    QComboBox* comboBox_vibroparameter;
    QCheckBox* checkBox_need_to_plot;
    QLineEdit* lineEdiSlaveAddr;
    QComboBox* comboBoxPorts;
    QPushButton* pushButtonOpenPort;
    QLabel* label_address;
    QStatusBar* statusBar;
    QMenuBar* menuBar;
    QMenu* menuService;
    QMenu* menuSettings;

    // Builds the whole widget tree on the window, labels it and connects the "on_" slots by name.
    void setupForm(QMainWindow* window);
    // Sets every translatable text again; also puts back the address field, the connect
    // button's text and the counter label.
    void retranslateForm(QMainWindow* window);
};
