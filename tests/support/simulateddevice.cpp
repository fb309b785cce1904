/*
 * Runs two child processes, a pseudo-terminal pair and a simulator on one of its ends, and reads
 * back the requests that the simulator writes to a record file in a temporary folder. Starting
 * makes the line first, because the simulator takes the name of its end as an argument, and a
 * failed step ends what was already started. Stopping ends the simulator before the line; closing
 * the line goes the other way round. The port entry is shared with the installed lister, so
 * filling or blanking it changes what is enumerated.
 */
#include "simulateddevice.h"

#include "childprocess.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QModbusReply>
#include <QModbusRtuSerialMaster>
#include <QProcess>
#include <QSerialPort>
#include <QTimer>
#include <QtTest>

#include <cstring>

namespace {

// Applies to each wait on its own: endProcess can wait three times, so about nine seconds at
// worst.
const int stopTimeoutMs = 3000;

// The device that installed the current lister. The destructor compares against it, so destroying
// an earlier device leaves a later one's lister in place.
const SimulatedDevice* presenter = nullptr;

// "@1234 1 16 100 2 7 8" gives time 1234, server 1, function 16, address 100, quantity 2 and
// values 7 and 8. Without the "@" field the time stays -1.
SimulatedDevice::Request parseRecordLine(const QString& line, bool& ok)
{
    QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    SimulatedDevice::Request request;
    if (!fields.isEmpty() && fields.first().startsWith(QLatin1Char('@')))
        request.receivedAtMs = fields.takeFirst().mid(1).toLongLong();
    // Also turns down the empty piece that splitting leaves after the last newline.
    ok = fields.size() >= 4;
    // The loop tests ok, so the first field that is not a number ends it and the line is rejected.
    for (int i = 0; ok && i < fields.size(); ++i) {
        const int value = fields.at(i).toInt(&ok);
        switch (i) {
        case 0: request.serverAddress = value; break;
        case 1: request.function = value; break;
        case 2: request.address = value; break;
        case 3: request.quantity = value; break;
        default: request.values.append(static_cast<quint16>(value)); break;
        }
    }
    return request;
}

} // namespace

bool SimulatedDevice::Request::operator==(const Request& other) const
{
    return serverAddress == other.serverAddress && function == other.function && address == other.address
           && quantity == other.quantity && values == other.values;
}

QString SimulatedDevice::Request::toString() const
{
    QStringList fields{QString::number(serverAddress), QString::number(function), QString::number(address),
                       QString::number(quantity)};
    for (quint16 value : values)
        fields.append(QString::number(value));
    return fields.join(QLatin1Char(' '));
}

// Qt Test finds this overload by argument-dependent lookup and prints requests with it when a
// QCOMPARE fails. The caller frees the returned array.
char* toString(const SimulatedDevice::Request& request)
{
    return QTest::toString(request.toString());
}

SimulatedDevice::SimulatedDevice(QObject* parent)
    : QObject(parent)
{
}

SimulatedDevice::~SimulatedDevice()
{
    stop();
    if (presenter == this) {
        Platform::setSerialPortLister({});
        presenter = nullptr;
    }
}

bool SimulatedDevice::start(const QStringList& extraSimArgs)
{
    stop();
    if (!tempDir.isValid()) {
        qWarning("SimulatedDevice: no temporary folder");
        return false;
    }
    QFile::remove(recordPath());
    // Must go back to zero together with the removed file, or the first requests of the new record
    // would be skipped.
    recordOffset = 0;
    const int addressAt = extraSimArgs.indexOf(QStringLiteral("--address"));
    // "--address 17" gives 17, and 1 is assumed without the option. preload() sends to this
    // address.
    serverAddress = addressAt >= 0 ? extraSimArgs.value(addressAt + 1).toInt() : 1;
    if (!startLine() || !startSimulator(extraSimArgs)) {
        stop();
        return false;
    }
    *presentedPort = {portName(), portDescription()};
    return true;
}

bool SimulatedDevice::startLine()
{
    auto* line = new ChildProcess(this);
    // Stored before the outcome is known, so that the stop() in start() also ends a line that
    // failed.
    socat = line;
    const QStringList ends = line->startPtyPair("SimulatedDevice");
    if (ends.size() < 2)
        return false;
    simulatorEnd = ends.at(0);
    programEnd = ends.at(1);
    return true;
}

bool SimulatedDevice::startSimulator(const QStringList& extraSimArgs)
{
    auto* child = new ChildProcess(this);
    simulator = child;
    simulator->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    simulator->start(simulatorPath(),
                     QStringList{QStringLiteral("--port"), simulatorEnd, QStringLiteral("--record"), recordPath()}
                         + extraSimArgs);
    const QByteArray output = child->waitForOutput(QProcess::StandardOutput, "listening", 1);
    if (!output.contains("listening")) {
        qWarning("SimulatedDevice: rz40-sim %s does not listen (exit code %d): %s",
                 qPrintable(extraSimArgs.join(QLatin1Char(' '))), simulator->exitCode(), output.constData());
        return false;
    }
    return true;
}

// Returns the exit code, or -1 when the process crashed or had to be killed.
int SimulatedDevice::endProcess(QProcess*& process)
{
    // Null is allowed, which lets stop() run before any start and twice in a row.
    if (!process)
        return -1;
    // Until exec the child is a copy of this process, with its signal handlers.
    process->waitForStarted(stopTimeoutMs);
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(stopTimeoutMs)) {
            process->kill();
            process->waitForFinished(stopTimeoutMs);
        }
    }
    const int exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    delete process;
    // The pointer is the caller's member, passed by reference; clearing it makes isRunning() false
    // and a second call harmless.
    process = nullptr;
    return exitCode;
}

void SimulatedDevice::stop()
{
    *presentedPort = {};
    // Read before endProcess clears the pointer; it keeps a simulator that had already ended from
    // causing the warning below.
    const bool simulatorWasRunning = isRunning();
    const int simulatorExit = endProcess(simulator);
    endProcess(socat);
    if (simulatorWasRunning && simulatorExit != 0)
        qWarning("SimulatedDevice: rz40-sim did not stop cleanly (exit code %d)", simulatorExit);
}

void SimulatedDevice::closeLine()
{
    *presentedPort = {};
    endProcess(socat);
    // Without its line the simulator ends by itself.
    if (simulator && !simulator->waitForFinished(stopTimeoutMs))
        qWarning("SimulatedDevice: rz40-sim outlives its line");
    endProcess(simulator);
}

bool SimulatedDevice::isRunning() const
{
    return simulator && simulator->state() == QProcess::Running;
}

QString SimulatedDevice::portName() const
{
    // "/dev/pts/5" becomes "pts/5"; before the first start the result is empty.
    return programEnd.mid(int(std::strlen("/dev/")));
}

QString SimulatedDevice::portEntry() const
{
    return QStringLiteral("%1 (%2)").arg(portName(), portDescription());
}

QString SimulatedDevice::simulatorPath()
{
    return QStringLiteral(RZ40_SIM_PATH);
}

QString SimulatedDevice::portDescription()
{
    return QStringLiteral("Simulated RZ40");
}

void SimulatedDevice::presentAsOnlyPort()
{
    // The lambda holds the shared entry and not this object, so it stays valid after the device is
    // gone. A restart refills the same entry without a new lister.
    const std::shared_ptr<const SerialPortEntry> port = presentedPort;
    Platform::setSerialPortLister([port]() {
        return port->portName.isEmpty() ? QList<SerialPortEntry>{} : QList<SerialPortEntry>{*port};
    });
    presenter = this;
}

QString SimulatedDevice::recordPath() const
{
    return tempDir.filePath(QStringLiteral("requests.txt"));
}

QList<SimulatedDevice::Request> SimulatedDevice::requests() const
{
    QList<Request> list;
    QFile file(recordPath());
    if (!file.open(QIODevice::ReadOnly) || !file.seek(recordOffset))
        return list;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        bool ok = false;
        const Request request = parseRecordLine(QString::fromLatin1(line), ok);
        if (ok)
            list.append(request);
    }
    return list;
}

qint64 SimulatedDevice::clockMs()
{
    QElapsedTimer clock;
    clock.start();
    // A timer started just now has the current reading of the monotonic clock as its reference.
    return clock.msecsSinceReference();
}

void SimulatedDevice::clearRequests()
{
    // The file stays as it is while the simulator writes to it; requests() merely starts reading
    // at its present end.
    recordOffset = QFileInfo(recordPath()).size();
}

bool SimulatedDevice::waitForRequests(int count, int timeoutMs)
{
    return QTest::qWaitFor([this, count]() { return requests().size() >= count; }, timeoutMs);
}

bool SimulatedDevice::preload(int address, const QVector<quint16>& values)
{
    if (!isRunning() || values.isEmpty())
        return false;
    QModbusRtuSerialMaster client;
    client.setConnectionParameter(QModbusDevice::SerialPortNameParameter, portName());
    client.setConnectionParameter(QModbusDevice::SerialBaudRateParameter, QSerialPort::Baud115200);
    client.setConnectionParameter(QModbusDevice::SerialParityParameter, QSerialPort::NoParity);
    client.setTimeout(1000);
    client.setNumberOfRetries(0);
    if (!client.connectDevice()) {
        qWarning("SimulatedDevice: preload cannot open %s: %s", qPrintable(portName()),
                 qPrintable(client.errorString()));
        return false;
    }
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly); // big-endian, as Modbus wants
    // Two registers at address 100 give 00 64, 00 02, 04 and then four data bytes. The byte count
    // is a single byte, so at most 127 values fit.
    stream << quint16(address) << quint16(values.size()) << quint8(2 * values.size());
    for (quint16 value : values)
        stream << value;
    const QModbusRequest request(QModbusRequest::WriteMultipleRegisters, data);
    bool ok = false;
    if (QModbusReply* reply = client.sendRawRequest(request, serverAddress)) {
        // A reply that has already finished emits no further signal, and the loop would then run
        // until the timer.
        if (!reply->isFinished()) {
            QEventLoop loop;
            connect(reply, &QModbusReply::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        ok = reply->isFinished() && reply->error() == QModbusDevice::NoError;
        if (!ok)
            qWarning("SimulatedDevice: preload of register %d fails: %s", address, qPrintable(reply->errorString()));
        delete reply;
    }
    client.disconnectDevice();
    // Comes after the disconnect and drops this client's own write from what requests() returns.
    clearRequests();
    return ok;
}

bool SimulatedDevice::preloadFloat(int address, float value)
{
    quint32 bits = 0;
    // High word first: 1.0 has the bits 0x3F800000 and is written as 0x3F80, 0x0000.
    std::memcpy(&bits, &value, sizeof bits);
    return preload(address, {quint16(bits >> 16), quint16(bits & 0xFFFF)});
}
