#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QTranslator>

#include "modbuslink.h"

#include <functional>

class GraphDrawer;
class QAction;
class QActionGroup;
class QModbusClient;
class QColor;
class QKeyEvent;
class QMenu;
class QSerialPort;
class QTableWidgetItem;
struct MainWindowForm;

// The service tool's one window: register tables, Modbus link, console and plots.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    enum ConnectionProtocol {
        ModbusRtu = 0,
        UartRaw = 1
    };
    Q_ENUM(ConnectionProtocol)

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

private slots:
    void readReady(const ModbusLink::Outcome& outcome); // mainwindow_modbus.cpp
    void on_pushButtonOpenPort_clicked();               // mainwindow_linesettings.cpp
    void on_pushButtonCfgWrite_clicked();               // mainwindow_write.cpp
    void on_pushButtonCfgRead_clicked();                // mainwindow_modbus.cpp
    void on_tableCfg_itemClicked(QTableWidgetItem* item); // mainwindow_write.cpp
    void printConsole(QString string);                  // mainwindow_uart.cpp
    void readTableFromFile(QString path);               // mainwindow_modbus.cpp
    void on_pushButton_help_clicked();                  // mainwindow_dialogs.cpp
    void showAboutSoftwareDialog();                     // mainwindow_dialogs.cpp
    void on_action_softwareIdData_triggered();          // mainwindow_dialogs.cpp
    void on_action_exit_triggered();                    // mainwindow_dialogs.cpp
    void checkDeviceVersion(int version);               // mainwindow_modbus.cpp
    void log(QString error);                            // mainwindow_dialogs.cpp
    void changeRegsAddress(int addressRegConfigStart, int addressRegConfigEnd,
                           int addressRegStateStart, int addressRegStateEnd); // mainwindow_modbus.cpp
    void serialPortCheckout();                          // mainwindow_linesettings.cpp
    bool rgt_infer_ranges(QString path, int& cfgEnd, int& stateStart, int& stateEnd); // mainwindow_modbus.cpp
    void on_pushButton_sendUart_clicked();              // mainwindow_uart.cpp
    void modbusInitiate();                              // mainwindow_modbus.cpp
    bool modbusToggleConnect();                         // mainwindow_modbus.cpp
    void uartInitiate();                                // mainwindow_uart.cpp
    bool uartToggleConnect();                           // mainwindow_uart.cpp
    void on_pushButton_clearConsole_clicked();          // mainwindow_uart.cpp
    void configureMenuBaudrate();                       // mainwindow_linesettings.cpp
    void configureMenuDataBits();                       // mainwindow_linesettings.cpp
    void configureMenuParity();                         // mainwindow_linesettings.cpp
    void configureMenuStopBits();                       // mainwindow_linesettings.cpp
    void configureMenuProtocol();                       // mainwindow_linesettings.cpp
    void configureAllMenus();                           // mainwindow_linesettings.cpp
    void configureMacroses();                           // mainwindow_uart.cpp
    void keyPressEvent(QKeyEvent* event) override;      // mainwindow_uart.cpp
    void changeEvent(QEvent* e) override;               // mainwindow.cpp

private:
    // Window and language — mainwindow.cpp
    void createLanguageMenu();
    void selectLanguage(QAction* action);
    void changeLanguage(const QString& entry);
    void showConnectButton(bool linkOpen);

    // Line-settings menus — mainwindow_linesettings.cpp
    struct SettingsEntry
    {
        QString text;
        std::function<void()> handler;
    };
    // One submenu of the settings menu with the exclusive group of its entries.
    struct SettingsSubmenu
    {
        QPointer<QMenu> menu;
        QPointer<QActionGroup> group;
    };
    void buildSettingsSubmenu(SettingsSubmenu& submenu, const QString& title,
                              const QList<SettingsEntry>& entries, int defaultIndex);
    void selectBaudrate(int rate);
    void selectCustomBaudrate();
    void applyBaudrateToOpenPort();
    void selectDataBits5();
    void selectDataBits6();
    void selectDataBits7();
    void selectDataBits8();
    void selectParityNone();
    void selectParityEven();
    void selectParityOdd();
    void selectStopBitsOne();
    void selectStopBitsOneAndHalf();
    void selectStopBitsTwo();
    void selectProtocolModbusRtu();
    void selectProtocolUart();

    // Modbus link and reads — mainwindow_modbus.cpp
    void showModbusError();
    void modbusReadRegisters(int start, int count);
    void pollStatusRegisters();
    void showPollCounter(const QString& text);
    void applyRegisterValues(int start, const QList<quint16>& values);
    void reloadTablesInLanguage();
    void reportReadError(const QString& text, int timeout);
    // The typed server address, or -1 (reported) when it is no whole number from 0 to 255.
    int serverAddress();
    QModbusDataUnit readUnit(ModbusLink::Request read) const;
    void modbusDisconnect(bool quietly);
    bool modbusConnected() const;

    // Writes — mainwindow_write.cpp
    void modbusWriteRegisters(int start, const QList<quint16>& values);
    void writeReady(const ModbusLink::Outcome& outcome);
    void setWriteInProgress(bool running);
    void waitForWrite();
    void showWriteError(const QString& text);
    void failWrite(const QString& text);
    void markCheckCell(int row, const QColor& colour);
    bool measurementModeAccepted(const QString& text);
    void reportInvalidValue(int address, const QString& text);
    void endWriteRun(bool readConfiguration);

    // UART console and macros — mainwindow_uart.cpp
    void uartReadyRead();
    void drainReceivedLines();
    // Takes the next console line out of the port's buffer: the bytes up to and including its
    // line feed, or the first bytes of a longer line; false while a short line is incomplete.
    bool takeReceivedLine(QByteArray& line);
    void showReceivedLine(const QByteArray& line);
    void flushConsole();
    void trimConsole();
    void uartLineError();
    void closeLostUartLink();
    void showMacrosMenu(QMenu* menu);
    void writeMacroCommand(const QString& command);
    void macroStartMeasurement();
    void macroChangeDynamicRange();
    void macroChangeBaudrate();
    void macroRequestData();
    void macroRequestConfig();
    void macroRebootDevice();
    void macroResetConfig();
    void macroFactoryReset();

private:
    // The firmware version whose register tables the program starts with.
    static constexpr int BaseFirmwareVersion = 15;
    static constexpr char ProgramVersion[] = "1.10.7";

    QTimer pollTimer;
    QTimer portCheckoutTimer;
    QSerialPort* serialPort = nullptr;
    // The link owns the client; modbusDevice is the client it owns.
    ModbusLink* link = nullptr;
    QModbusClient* modbusDevice = nullptr;
    QStringList registerNames;
    bool writeInProgress = false;

    // RegisterRanges: until a table loads, no register is known, so reads and writes
    // of table cells find nothing to touch.
    int cfgStart = 0;
    int cfgEnd = -1;
    int stateStart = 0;
    int stateEnd = -1;
    int cfgCount = 0;
    int stateCount = 0;
    int totalCount = 0;

    int deviceVersion = 0;
    bool versionPending = false;
    bool lastWriteOk = false;
    bool lastWriteFinished = false;
    int pollCount = 0;
    int replyCount = 0;
    // The counter label's text is set at most once every CounterRefreshMs; see showPollCounter.
    // counterRefreshHeld: a refresh with heldCounterText is on its way.
    QElapsedTimer counterShownAt;
    QString shownCounterText;
    QString heldCounterText;
    bool counterRefreshHeld = false;
    MainWindowForm* form = nullptr;
    GraphDrawer* drawer = nullptr;

    // LineSettings
    QString portName;
    int dataBits = 8;
    int baudRate = 115200;
    int parity = 0;
    int stopBits = 1;
    ConnectionProtocol protocol = ModbusRtu;

    QTranslator translator;
    QString language;
    QAction* aboutAction = nullptr;

    // The submenus of the latest build; a rebuild checks the entries these had checked.
    SettingsSubmenu baudrateMenu;
    SettingsSubmenu dataBitsMenu;
    SettingsSubmenu parityMenu;
    SettingsSubmenu stopBitsMenu;
    SettingsSubmenu protocolMenu;

    // Set by the first connection error of a link that then gets closed; later repeats stay quiet.
    bool modbusLinkLost = false;
    // The typed server address last logged as invalid: at short poll periods every tick finds it.
    QString loggedBadAddress;
    bool badAddressLogged = false;
    // Started as each write begins; its wait has a bound.
    QElapsedTimer writeClock;
    // The firmware version whose register tables are loaded.
    int loadedVersion = BaseFirmwareVersion;
    // A table load asked for during a write run, done when the run has ended; a load for a
    // language switch keeps what the cells show.
    int heldTableVersion = 0;
    bool tableLoadHeld = false;
    bool heldLoadKeepsCells = false;
    // The console's one reading connection, made at the first open.
    QMetaObject::Connection uartReadConnection;
    // Set by the first line error of an open console port, cleared by the next open.
    bool uartLinkLost = false;
    // A pass over the received lines continues from this zero-timer.
    QTimer consoleDrainTimer;
    // Lines beyond the console's cap leave it when this runs out, or at once when many have come.
    QTimer consoleTrimTimer;
    // Console lines printed in this pass and not yet in the console, each after a line feed.
    QString consolePendingText;
    bool consoleDraining = false;

    friend class MainWindowTestAccess;
};
