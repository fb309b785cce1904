#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QTranslator>

class GraphDrawer;
class QAction;
class QModbusClient;
class QModbusReply;
class QSerialPort;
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
    // Register tables — mainwindow_modbus.cpp
    void readTableFromFile(QString path);
    void checkDeviceVersion(int version);

    // Log — mainwindow_dialogs.cpp
    void log(QString error);

    // Register tables — mainwindow_modbus.cpp
    void changeRegsAddress(int addressRegConfigStart, int addressRegConfigEnd,
                           int addressRegStateStart, int addressRegStateEnd);
    bool rgt_infer_ranges(QString path, int& cfgEnd, int& stateStart, int& stateEnd);

    // Window and language — mainwindow.cpp
    void changeEvent(QEvent* e) override;

private:
    QTimer pollTimer;
    QTimer portCheckoutTimer;
    QSerialPort* serialPort = nullptr;
    QModbusClient* modbusDevice = nullptr;
    QStringList registerNames;
    QPointer<QModbusReply> pendingReadReply;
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

    friend class MainWindowTestAccess;
};
