// The test equipment itself: rz40-sim on a pseudo-terminal pair, seen from Qt's RTU client.

#include "mainwindow/platform.h"
#include "simulateddevice.h"

#include <QDataStream>
#include <QModbusReply>
#include <QModbusRtuSerialMaster>
#include <QProcess>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A Modbus RTU client on the program's end of the line, set up as the program sets up its own.
class Client
{
public:
    // Starts out as a failure: when no reply arrives to be read, error stays UnknownError and a
    // comparison with NoError fails.
    struct Result
    {
        QModbusDevice::Error error = QModbusDevice::UnknownError;
        int exceptionCode = -1; // only for an exception response
        QVector<quint16> values;
    };

    // No retries, so one call puts one request on the line. The tests that count recorded requests
    // depend on this, because a timed-out request would otherwise be sent and recorded again.
    explicit Client(int timeoutMs = 500)
    {
        master.setTimeout(timeoutMs);
        master.setNumberOfRetries(0);
    }

    bool open(const QString& portName)
    {
        // The parameters are read when the port is opened, so they must be set before
        // connectDevice(). Parity 0 is QSerialPort::NoParity.
        master.setConnectionParameter(QModbusDevice::SerialPortNameParameter, portName);
        master.setConnectionParameter(QModbusDevice::SerialBaudRateParameter, 115200);
        master.setConnectionParameter(QModbusDevice::SerialParityParameter, 0);
        // connectDevice() returning true only says that connecting has begun, hence the extra
        // check of the state.
        return master.connectDevice() && master.state() == QModbusDevice::ConnectedState;
    }
    void close() { master.disconnectDevice(); }

    Result read(int start, int count, int server = 1)
    {
        const QModbusDataUnit unit(QModbusDataUnit::HoldingRegisters, start, quint16(count));
        return finish(master.sendReadRequest(unit, server));
    }
    // Function 0x10, also for a single register.
    Result write(int start, const QVector<quint16>& values, int server = 1)
    {
        // The request body is start, register count, byte count, then the values. QDataStream
        // writes big-endian by default, as Modbus requires: write(16, {0x8000, 0}) gives 00 10 00
        // 02 04 80 00 00 00. The one-byte byte count must not overflow, so values has to stay
        // below 128 entries.
        QByteArray data;
        QDataStream stream(&data, QIODevice::WriteOnly);
        stream << quint16(start) << quint16(values.size()) << quint8(2 * values.size());
        for (quint16 value : values)
            stream << value;
        // Sent raw because Qt's own sendWriteRequest() chooses function 0x06 when there is just
        // one register.
        return finish(master.sendRawRequest(QModbusRequest(QModbusRequest::WriteMultipleRegisters, data), server));
    }
    // Function 0x06.
    Result writeSingle(int address, quint16 value, int server = 1)
    {
        QByteArray data;
        // The temporary stream writes both words before it is destroyed at the end of the
        // statement; writeSingle(9, 2) gives 00 09 00 02.
        QDataStream(&data, QIODevice::WriteOnly) << quint16(address) << value;
        return finish(master.sendRawRequest(QModbusRequest(QModbusRequest::WriteSingleRegister, data), server));
    }

    // Public so that tests can read its error string and connect to its signals.
    QModbusRtuSerialMaster master;

private:
    // Takes ownership of the reply, blocks in a local event loop until it is finished, and copies
    // out what the tests compare. Read and both kinds of write all end here.
    static Result finish(QModbusReply* reply)
    {
        Result result;
        // Qt returns a null reply when the request could not be sent.
        if (!reply)
            return result;
        // The reply to a broadcast can be finished already. Its finished signal would then never
        // come, and the loop would run until the guard below ends it.
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply, &QModbusReply::finished, &loop, &QEventLoop::quit);
            // A guard against hanging, far above the 500 and 1500 ms time-outs the tests use. If
            // it fires, the reply is still unfinished and the result keeps UnknownError. With the
            // loop as context, the timer is dropped once the loop is gone.
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (reply->isFinished()) {
            result.error = reply->error();
            // An exception response also sets error to ProtocolError; the code itself is found
            // only in the raw response.
            if (reply->rawResult().isException())
                result.exceptionCode = reply->rawResult().exceptionCode();
            result.values = reply->result().values();
        }
        delete reply;
        return result;
    }
};

// Joins two registers, high word first: 0x3FC0, 0x0000 becomes 0x3FC00000, which is 1.5 as a
// float. Both at and at + 1 must be within the vector.
quint32 wordsAt(const QVector<quint16>& registers, int at)
{
    return (quint32(registers.at(at)) << 16) | registers.at(at + 1);
}

float floatAt(const QVector<quint16>& registers, int at)
{
    const quint32 bits = wordsAt(registers, at);
    float value = 0;
    // Copying the bytes reinterprets the bits without breaking the aliasing rules; a cast would
    // convert the number instead.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The inverse of floatAt(), for comparing bit patterns: 0.0 equals -0.0 as a float and NaN does
// not equal itself, but their bits tell them apart.
quint32 bitsOf(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

using Request = SimulatedDevice::Request;

QStringList recordLines(const SimulatedDevice& sim)
{
    QStringList lines;
    for (const Request& request : sim.requests())
        lines.append(request.toString());
    return lines;
}

const int firstFloatOf15 = 16;
// Three quantities of four floats each (x, y, z and magnitude), at two registers per float: 3 * 4
// * 2 = 24.
const int floatRegisters = 24;

} // namespace

// Each test starts its own simulator, so stored registers and recorded requests do not carry over.
// Qt Test runs a slot once for each row its _data slot adds.
class SimulatorTest : public QObject
{
    Q_OBJECT

private slots:
    void layoutFollowsTheVersion_data();
    void layoutFollowsTheVersion();
    void floatsMove();
    void writesAreStoredAndRecorded();
    void recordTimesAreTimesOfReceipt();
    void preloadedFloatStays_data();
    void preloadedFloatStays();
    void faultModes_data();
    void faultModes();
    void reconnectsOverOnePair();
    void closedLineFailsTheClientPort();
    void badArgumentsGiveUsage_data();
    void badArgumentsGiveUsage();
};

void SimulatorTest::layoutFollowsTheVersion_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("firstFloat");

    QTest::newRow("15") << 15 << firstFloatOf15;
    QTest::newRow("12, key 12") << 12 << 15;
    QTest::newRow("1, key 10") << 1 << 13;
    QTest::newRow("10014, key 10013") << 10014 << 17;
    // A version without a layout of its own is expected to have its floats where version 15 has
    // them.
    QTest::newRow("negative, unknown key") << -3 << firstFloatOf15;
}

void SimulatorTest::layoutFollowsTheVersion()
{
    QFETCH(int, version);
    QFETCH(int, firstFloat);
    SimulatedDevice sim;
    QVERIFY(sim.start({"--version", QString::number(version)}));
    Client client;
    QVERIFY(client.open(sim.portName()));

    // Reads from register 0 to four registers past the last float; for version 15 that is 16 + 24
    // + 4 = 44 registers.
    const Client::Result result = client.read(0, firstFloat + floatRegisters + 4);
    QCOMPARE(result.error, QModbusDevice::NoError);
    const QVector<quint16>& regs = result.values;
    // A negative version appears as its 16-bit two's complement: -3 is read as 65533.
    QCOMPARE(regs.at(1), quint16(version));
    QVERIFY(regs.at(2) > 32767);
    QCOMPARE(regs.at(3), quint16(1));
    QVERIFY(regs.at(9) <= 3);
    QCOMPARE(regs.at(firstFloat - 2), quint16(0)); // error code
    for (int quantity = 0; quantity < 3; ++quantity) {
        // Each quantity takes eight registers. With the first float at 16, quantity 1 has its axes
        // at 24, 26 and 28 and its magnitude at 30.
        const int x = firstFloat + 8 * quantity;
        float axes[3];
        for (int axis = 0; axis < 3; ++axis) {
            axes[axis] = floatAt(regs, x + 2 * axis);
            QVERIFY2(axes[axis] > 0.01f && axes[axis] < 1000.0f, qPrintable(QString::number(axes[axis])));
        }
        const float magnitude = floatAt(regs, x + 6);
        // The magnitude must match its axes to one part in a thousand, which ties the four floats
        // together and leaves room for rounding.
        QVERIFY(std::abs(magnitude - std::hypot(axes[0], axes[1], axes[2])) < 1e-3f * magnitude);
    }
    // Registers past the floats are readable and hold zero; they do not cause an exception
    // response.
    const QVector<quint16> beyond = regs.mid(firstFloat + floatRegisters);
    QCOMPARE(beyond, QVector<quint16>(4, 0));
}

void SimulatorTest::floatsMove()
{
    SimulatedDevice sim;
    QVERIFY(sim.start());
    Client client;
    QVERIFY(client.open(sim.portName()));
    const QVector<quint16> before = client.read(firstFloatOf15, floatRegisters).values;
    QTest::qWait(300);
    const QVector<quint16> after = client.read(firstFloatOf15, floatRegisters).values;
    // A failed read gives an empty vector, so both sizes are checked before the loop indexes into
    // them.
    QCOMPARE(after.size(), floatRegisters);
    QCOMPARE(before.size(), floatRegisters);
    // Every float has to change, magnitudes included. The message on failure is the register
    // number.
    for (int at = 0; at < floatRegisters; at += 2)
        QVERIFY2(wordsAt(before, at) != wordsAt(after, at), qPrintable(QString::number(firstFloatOf15 + at)));
}

void SimulatorTest::writesAreStoredAndRecorded()
{
    SimulatedDevice sim;
    QVERIFY(sim.start());
    Client client;
    QVERIFY(client.open(sim.portName()));

    // 0x8000, 0x0000 is the bit pattern of -0.0.
    QCOMPARE(client.write(firstFloatOf15, {0x8000, 0x0000}).error, QModbusDevice::NoError);
    QCOMPARE(client.writeSingle(9, 2).error, QModbusDevice::NoError);
    QCOMPARE(client.write(10, {77, 78}, 0).error, QModbusDevice::NoError); // broadcast: no reply awaited
    QCOMPARE(client.read(0, 2, 7).error, QModbusDevice::TimeoutError);    // another device's address
    // Twenty registers reach past everything written above: 9 by function 0x06, 10 and 11 by the
    // broadcast, 16 and 17 by function 0x10.
    const Client::Result result = client.read(0, firstFloatOf15 + 4);

    QCOMPARE(result.error, QModbusDevice::NoError);
    QCOMPARE(result.values.mid(9, 3), QVector<quint16>({2, 77, 78}));
    QCOMPARE(wordsAt(result.values, firstFloatOf15), bitsOf(-0.0f));
    // Each line is server, function, start and count, followed by any written values in decimal,
    // so 0x8000 shows as 32768. Requests that got no answer are there too: the broadcast and the
    // one for address 7.
    const QStringList expected{
        "1 16 16 2 32768 0",
        "1 6 9 1 2",
        "0 16 10 2 77 78",
        "7 3 0 2",
        "1 3 0 20",
    };
    QCOMPARE(recordLines(sim), expected);
    QCOMPARE(sim.requests().first(), Request({1, 16, firstFloatOf15, 2, {0x8000, 0}}));

    sim.clearRequests();
    QVERIFY(sim.requests().isEmpty());
    client.read(0, 1);
    QVERIFY(sim.waitForRequests(1, 2000));
    QCOMPARE(recordLines(sim), QStringList{"1 3 0 1"});
}

void SimulatorTest::recordTimesAreTimesOfReceipt()
{
    SimulatedDevice sim;
    QVERIFY(sim.start({"--record-times", "--delay", "200"}));
    Client client;
    QVERIFY(client.open(sim.portName()));
    const qint64 before = SimulatedDevice::clockMs();
    QCOMPARE(client.read(0, 2).error, QModbusDevice::NoError);
    const qint64 after = SimulatedDevice::clockMs();
    QCOMPARE(recordLines(sim), QStringList{"1 3 0 2"});
    // Received at once, answered after the delay.
    const qint64 received = sim.requests().first().receivedAtMs;
    // The margin of 150 leaves 50 ms of slack on the 200 ms delay. Say before is 1000 and after is
    // 1210: a stamp of 1005 passes, as it is at most 1060, but a stamp taken on answering, about
    // 1205, fails.
    QVERIFY2(received >= before && received <= after - 150,
             qPrintable(QStringLiteral("%1 <= %2 <= %3 - 150").arg(before).arg(received).arg(after)));
}

void SimulatorTest::preloadedFloatStays_data()
{
    QTest::addColumn<float>("value");

    QTest::newRow("0.0") << 0.0f;
    QTest::newRow("-0.0") << -0.0f;
    QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN();
    QTest::newRow("1.5") << 1.5f;
}

void SimulatorTest::preloadedFloatStays()
{
    QFETCH(float, value);
    SimulatedDevice sim;
    QVERIFY(sim.start({"--address", "5"}));
    // The second float, at registers 18 and 19. In the four registers read from 16 on, it begins
    // at index 2.
    const int accelerationY = firstFloatOf15 + 2;
    QVERIFY(sim.preloadFloat(accelerationY, value));
    // Preloading does not show up in the record, so tests can preload and still count only the
    // client's requests.
    QVERIFY(sim.requests().isEmpty());

    Client client;
    QVERIFY(client.open(sim.portName()));
    const QVector<quint16> first = client.read(firstFloatOf15, 4, 5).values;
    QTest::qWait(300);
    const QVector<quint16> later = client.read(firstFloatOf15, 4, 5).values;
    QCOMPARE(later.size(), 4);
    // Compared as bits, since NaN would fail a float comparison and 0.0 would pass for -0.0.
    QCOMPARE(wordsAt(later, 2), bitsOf(value));
    QCOMPARE(wordsAt(first, 2), bitsOf(value));
    QVERIFY(wordsAt(first, 0) != wordsAt(later, 0)); // its neighbour still moves
}

void SimulatorTest::faultModes_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QModbusDevice::Error>("error");
    QTest::addColumn<int>("exceptionCode");
    QTest::addColumn<int>("valueCount");

    const QStringList none;
    const auto ok = QModbusDevice::NoError;
    const auto timeout = QModbusDevice::TimeoutError;
    const auto protocol = QModbusDevice::ProtocolError;
    // clang-format off
    QTest::newRow("read") << none << false << 1 << 28 << 500 << ok << -1 << 28;
    // The simulator is started without an address here, so a request to server 2 goes unanswered.
    QTest::newRow("other address") << none << false << 2 << 28 << 500 << timeout << -1 << 0;
    QTest::newRow("silent read") << QStringList{"--silent"} << false << 1 << 28 << 500 << timeout << -1 << 0;
    QTest::newRow("silent write") << QStringList{"--silent"} << true << 1 << 1 << 500 << timeout << -1 << 0;
    QTest::newRow("silent reads, read") << QStringList{"--silent-reads"} << false << 1 << 28 << 500 << timeout << -1 << 0;
    QTest::newRow("silent reads, write") << QStringList{"--silent-reads"} << true << 1 << 1 << 500 << ok << -1 << 0;
    // The two exception options are independent: --exception affects reads and leaves writes
    // working, and --write-exception does the reverse, as the next three rows show.
    QTest::newRow("exception") << QStringList{"--exception", "2"} << false << 1 << 28 << 500 << protocol << 2 << 0;
    QTest::newRow("exception, write") << QStringList{"--exception", "2"} << true << 1 << 1 << 500 << ok << -1 << 0;
    QTest::newRow("write exception") << QStringList{"--write-exception", "11"} << true << 1 << 1 << 500 << protocol << 11 << 0;
    QTest::newRow("write exception, read") << QStringList{"--write-exception", "11"} << false << 1 << 28 << 500 << ok << -1 << 28;
    // A short reply is well formed, so the client reports no error; only the number of values
    // gives it away, 10 for 28 requested and 1 for 2.
    QTest::newRow("short reply") << QStringList{"--short-reply"} << false << 1 << 28 << 500 << ok << -1 << 10;
    QTest::newRow("short reply of 2") << QStringList{"--short-reply"} << false << 1 << 2 << 500 << ok << -1 << 1;
    // The client discards a frame whose checksum is wrong and goes on waiting, so this ends as a
    // time-out.
    QTest::newRow("bad CRC read") << QStringList{"--bad-crc"} << false << 1 << 28 << 500 << timeout << -1 << 0;
    QTest::newRow("bad CRC write") << QStringList{"--bad-crc"} << true << 1 << 1 << 500 << timeout << -1 << 0;
    // The same 600 ms delay fails against a 500 ms time-out and succeeds against 1500 ms.
    QTest::newRow("delay past the time-out") << QStringList{"--delay", "600"} << false << 1 << 28 << 500 << timeout << -1 << 0;
    QTest::newRow("delay within the time-out") << QStringList{"--delay", "600"} << false << 1 << 28 << 1500 << ok << -1 << 28;
    // clang-format on
}

void SimulatorTest::faultModes()
{
    QFETCH(QStringList, simArgs);
    QFETCH(bool, write);
    QFETCH(int, server);
    QFETCH(int, count);
    QFETCH(int, timeoutMs);
    QFETCH(QModbusDevice::Error, error);
    QFETCH(int, exceptionCode);
    QFETCH(int, valueCount);
    SimulatedDevice sim;
    QVERIFY(sim.start(simArgs));
    Client client(timeoutMs);
    QVERIFY(client.open(sim.portName()));

    // The read starts at the error code, register 14, and 28 registers from there take in all the
    // floats at 16 to 39. The write puts one value in register 9 and ignores count.
    const Client::Result result = write ? client.write(9, {3}, server) : client.read(14, count, server);

    QCOMPARE(result.error, error);
    QCOMPARE(result.exceptionCode, exceptionCode);
    if (!write)
        QCOMPARE(result.values.size(), valueCount);
    // Whatever the fault, the request must be recorded exactly once and unaltered, even when the
    // client saw nothing but a time-out.
    const Request expected = write ? Request{server, 16, 9, 1, {3}} : Request{server, 3, 14, count, {}};
    QCOMPARE(sim.requests().size(), 1);
    QCOMPARE(sim.requests().first(), expected);
}

void SimulatorTest::reconnectsOverOnePair()
{
    SimulatedDevice sim;
    QVERIFY(sim.start());
    // Every round opens and closes the port with a new client while the simulator keeps running,
    // so the record adds up to five at the end. Register 1 holds the default version, 15.
    for (int round = 0; round < 5; ++round) {
        Client client;
        QVERIFY2(client.open(sim.portName()), qPrintable(client.master.errorString()));
        const Client::Result result = client.read(1, 1);
        QCOMPARE(result.error, QModbusDevice::NoError);
        QCOMPARE(result.values, QVector<quint16>{15});
        client.close();
    }
    QCOMPARE(sim.requests().size(), 5);
}

void SimulatorTest::closedLineFailsTheClientPort()
{
    SimulatedDevice sim;
    QVERIFY(sim.start());
    QCOMPARE(sim.portEntry(), sim.portName() + QStringLiteral(" (Simulated RZ40)"));
    sim.presentAsOnlyPort();
    const QList<SerialPortEntry> ports = Platform::availableSerialPorts();
    QCOMPARE(ports.size(), 1);
    QCOMPARE(ports.first().portName, sim.portName());
    QCOMPARE(ports.first().description, QStringLiteral("Simulated RZ40"));

    Client client;
    QVERIFY(client.open(sim.portName()));
    bool failed = false;
    // The flag latches: errorOccurred can also carry NoError, which must neither count as a
    // failure nor clear an earlier one.
    QObject::connect(&client.master, &QModbusDevice::errorOccurred, &client.master,
                     [&failed](QModbusDevice::Error error) { failed = failed || error != QModbusDevice::NoError; });
    sim.closeLine();
    // Keeps the event loop running while it waits, without which the port's error would not be
    // delivered.
    QTRY_VERIFY_WITH_TIMEOUT(failed, 5000);
    client.close();

    QVERIFY(!sim.isRunning());
    // With the line closed the list is empty; it does not fall back to the machine's real ports.
    QVERIFY(Platform::availableSerialPorts().isEmpty());
}

void SimulatorTest::badArgumentsGiveUsage_data()
{
    QTest::addColumn<QStringList>("args");

    // The other rows name a port, so that what they get wrong is the argument after it.
    QTest::newRow("no port") << QStringList{};
    QTest::newRow("unknown option") << QStringList{"--port", "/dev/null", "--loud"};
    QTest::newRow("missing value") << QStringList{"--port", "/dev/null", "--delay"};
    QTest::newRow("bad parity") << QStringList{"--port", "/dev/null", "--parity", "X"};
    // Modbus device addresses end at 247, so 248 is the first one too high.
    QTest::newRow("address out of range") << QStringList{"--port", "/dev/null", "--address", "248"};
    QTest::newRow("not a number") << QStringList{"--port", "/dev/null", "--baud", "fast"};
}

void SimulatorTest::badArgumentsGiveUsage()
{
    QFETCH(QStringList, args);
    QProcess sim;
    sim.start(SimulatedDevice::simulatorPath(), args);
    QVERIFY(sim.waitForFinished(5000));
    // Checked before the exit code, which is meaningful only if the process ended normally.
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 2);
    QVERIFY(sim.readAllStandardError().contains("usage: rz40-sim --port PATH"));
    QVERIFY(sim.readAllStandardOutput().isEmpty());
}

// Runs the tests under a QCoreApplication, which gives the event loops what they need without a
// display.
QTEST_GUILESS_MAIN(SimulatorTest)
#include "tst_simulator.moc"
