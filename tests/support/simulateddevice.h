#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include "mainwindow/platform.h"

#include <memory>

class QProcess;

// A simulated RZ40 (rz40-sim) on one end of a pseudo-terminal pair made by socat; the
// program under test opens the other end by its port name. Every request that reaches the
// simulator is recorded, for any server address. The destructor stops both processes.
class SimulatedDevice : public QObject
{
    Q_OBJECT

public:
    // One recorded request frame; `values` only for writes.
    struct Request
    {
        int serverAddress = 0;
        int function = 0;
        int address = 0;
        int quantity = 0;
        QVector<quint16> values;
        // With --record-times: when the simulator received it, on clockMs(); not compared.
        qint64 receivedAtMs = -1;

        bool operator==(const Request& other) const;
        // The record line: "<server address> <function> <start address> <quantity> [values...]".
        QString toString() const;
    };

    explicit SimulatedDevice(QObject* parent = nullptr);
    ~SimulatedDevice() override;

    // Makes the line, starts rz40-sim on its far end with `extraSimArgs` (see rz40-sim --help)
    // and waits until it listens. Returns false, with a warning, when any of it fails.
    bool start(const QStringList& extraSimArgs = {});
    void stop();
    bool isRunning() const;

    // The program's end of the line, "pts/N"; Qt opens it as /dev/pts/N.
    QString portName() const;
    // The port list entry of that end: "pts/N (Simulated RZ40)".
    QString portEntry() const;
    static QString portDescription();
    static QString simulatorPath();
    // Makes the program's port enumeration report this device's end alone, and nothing once
    // the line is closed or the device stopped.
    void presentAsOnlyPort();

    QList<Request> requests() const;
    // The monotonic clock of the record's times, in milliseconds.
    static qint64 clockMs();
    void clearRequests();
    // Waits, processing events, until at least `count` requests have been recorded.
    bool waitForRequests(int count, int timeoutMs);

    // Writes holding registers with 0x10 from a client of its own, before the program under
    // test opens its end, and clears the record. Floats written so stop moving.
    bool preload(int address, const QVector<quint16>& values);
    bool preloadFloat(int address, float value);

    // Ends the line as a pulled adapter would: the program's open port fails, the port
    // leaves the enumeration and the simulator ends.
    void closeLine();

private:
    bool startLine();
    bool startSimulator(const QStringList& extraSimArgs);
    QString recordPath() const;
    static int endProcess(QProcess*& process);

    QTemporaryDir tempDir;
    QProcess* socat = nullptr;
    QProcess* simulator = nullptr;
    QString simulatorEnd;
    QString programEnd;
    int serverAddress = 1;
    qint64 recordOffset = 0;
    // What presentAsOnlyPort's lister reports: this end while the line is up, else nothing.
    std::shared_ptr<SerialPortEntry> presentedPort = std::make_shared<SerialPortEntry>();
};

char* toString(const SimulatedDevice::Request& request);
