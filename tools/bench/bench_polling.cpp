// How many status polls a second the window gets through over a simulated line, against
// what Qt's client alone manages on the same line, and how a connect at a slow baud rate
// affects the polls of a later fast connect. Prints rates and their ratios.
#include "linkrig.h"
#include "testenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QModbusDataUnit>
#include <QModbusReply>
#include <QModbusRtuSerialMaster>
#include <QSpinBox>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int MeasureMs = 2000;

void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Back-to-back reads of the status range by a bare client.
double bareClientRate(const QString& port)
{
    QModbusRtuSerialMaster client;
    client.setConnectionParameter(QModbusDevice::SerialPortNameParameter, port);
    client.setConnectionParameter(QModbusDevice::SerialBaudRateParameter, 115200);
    client.setConnectionParameter(QModbusDevice::SerialParityParameter, 0);
    client.setTimeout(500);
    client.setNumberOfRetries(0);
    if (!client.connectDevice())
        return 0;
    int replies = 0;
    QElapsedTimer clock;
    clock.start();
    std::function<void()> next = [&] {
        QModbusReply* reply = client.sendReadRequest(QModbusDataUnit(QModbusDataUnit::HoldingRegisters, 14, 26), 1);
        QObject::connect(reply, &QModbusReply::finished, &client, [&, reply] {
            reply->deleteLater();
            ++replies;
            if (clock.elapsed() < MeasureMs)
                next();
        });
    };
    next();
    runFor(MeasureMs + 200);
    client.disconnectDevice();
    return replies * 1000.0 / MeasureMs;
}

double windowRate(LinkRig& rig, int baud)
{
    rig.access().setLineSettings(baud);
    rig.clickConnect();
    const int polls = rig.access().pollCount();
    QElapsedTimer wait;
    wait.start();
    while (rig.access().pollCount() <= polls + 5 && wait.elapsed() < 5000)
        runFor(10);
    const int before = rig.access().replyCount();
    QElapsedTimer clock;
    clock.start();
    runFor(MeasureMs);
    const double rate = (rig.access().replyCount() - before) * 1000.0 / clock.elapsed();
    rig.clickConnect();
    return rate;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestEnv::resetAppDir();
    TestEnv::installAllTables();

    LinkRig rig;
    if (!rig.start()) {
        std::fprintf(stderr, "the simulated device does not start\n");
        return 1;
    }
    const double bare = bareClientRate(rig.device.portName());
    rig.form()->spinBoxStatusTime->setValue(1);
    const double fresh = windowRate(rig, 115200);
    const double slow = windowRate(rig, 1200);
    const double afterSlow = windowRate(rig, 115200);

    std::printf("status reads per second, poll period 1 ms, 26 registers\n");
    std::printf("  bare Qt client, back to back   %8.1f\n", bare);
    std::printf("  window, fresh 115200 connect   %8.1f   (%.2f of the bare client)\n", fresh, fresh / bare);
    std::printf("  window, 1200 baud connect      %8.1f\n", slow);
    std::printf("  window, 115200 after 1200      %8.1f   (%.2f of the fresh connect)\n", afterSlow, afterSlow / fresh);
    return 0;
}
