#pragma once

#include "mainwindow/platform.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <memory>

class QProcess;

// A pseudo-terminal pair made by socat. The program under test opens one end by its port
// name; the test reads and writes the other end itself. The destructor ends the line.
class PtyPair : public QObject
{
    Q_OBJECT

public:
    explicit PtyPair(QObject* parent = nullptr);
    ~PtyPair() override;

    // Makes the line and opens the far end. Returns false, with a warning, when that fails.
    bool start();

    // The program's end of the line, "pts/N"; Qt opens it as /dev/pts/N.
    QString portName() const;
    // Makes the program's port enumeration report the program's end alone, and nothing once
    // the line is closed.
    void presentAsOnlyPort();

    // Writes to the far end and waits until the bytes have left it.
    bool send(const QByteArray& bytes);
    // Hands bytes to the far end, which writes them while events are processed: for more than
    // the line holds before the program reads it.
    bool feed(const QByteArray& bytes) { return farEnd.write(bytes) == bytes.size(); }
    // Everything the far end has received so far.
    QByteArray received() const { return incoming; }
    void clearReceived() { incoming.clear(); }
    // Waits, processing events, until what was received ends with `tail`.
    bool waitForTail(const QByteArray& tail, int timeoutMs = 5000);

    // Ends the line as a pulled adapter would: socat dies and the program's open port fails.
    void closeLine();

private:
    QProcess* socat = nullptr;
    QSerialPort farEnd;
    QString programEnd;
    QByteArray incoming;
    std::shared_ptr<SerialPortEntry> presentedPort = std::make_shared<SerialPortEntry>();
    bool presenting = false;
};
