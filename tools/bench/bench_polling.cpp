// How many status polls a second the shown window gets through at a poll period of 1 ms,
// against a bare Modbus client reading the same range back to back on the same line, over a
// plain pty pair and over a line paced like a 115200 8N1 UART; and how much polling slows
// when plotting is switched on with an hour's worth of points already in every series.
//
// stdout, one line a figure:
//   poll-overhead        window (plotting off, status tab) / bare client, plain pty
//   poll-overhead-paced  the same on the paced line
//   poll-plotting        window with plotting on / plotting off, plot tab shown, 360,000
//                        points in every series
// Rounds of the measurements alternate and each figure is the ratio of their medians. The raw
// rates go to stderr, with those of a bare client that sends at the ticks of a 1 ms timer as
// the window must: what the poll period alone leaves of the back-to-back rate.
#include "linkrig.h"
#include "testenv.h"

#include "childprocess.h"
#include "plots/graphdrawer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QModbusDataUnit>
#include <QModbusReply>
#include <QModbusRtuSerialMaster>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int MeasureMs = 2000;
constexpr int Rounds = 3;
// An hour at 100 polls a second.
constexpr int PreloadedPoints = 360000;

// Set when a measurement could not be made; the program then exits with 1.
bool failed = false;

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    failed = true;
}

struct StatusRange
{
    int start = 0;
    int count = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Reads of the status range by a client that does nothing else: back to back, or at ticks
// of a 1 ms timer whenever no reply is awaited, as the window polls. The second shows what
// the timer alone costs.
enum class Pacing { BackToBack, OnTicks };

double bareClientRate(const QString& port, StatusRange range, Pacing pacing = Pacing::BackToBack)
{
    QModbusRtuSerialMaster client;
    client.setConnectionParameter(QModbusDevice::SerialPortNameParameter, port);
    client.setConnectionParameter(QModbusDevice::SerialBaudRateParameter, 115200);
    client.setConnectionParameter(QModbusDevice::SerialParityParameter, 0);
    client.setTimeout(500);
    client.setNumberOfRetries(0);
    if (!client.connectDevice()) {
        fail("the bare client cannot open the line");
        return 0;
    }
    int replies = 0;
    bool awaiting = false;
    QElapsedTimer clock;
    std::function<void()> next = [&] {
        if (awaiting || clock.elapsed() >= MeasureMs)
            return;
        QModbusReply* reply =
            client.sendReadRequest(QModbusDataUnit(QModbusDataUnit::HoldingRegisters, range.start, quint16(range.count)), 1);
        if (!reply)
            return;
        awaiting = true;
        QObject::connect(reply, &QModbusReply::finished, &client, [&, reply] {
            reply->deleteLater();
            awaiting = false;
            if (reply->error() == QModbusDevice::NoError)
                ++replies;
            if (pacing == Pacing::BackToBack)
                next();
        });
    };
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, &client, next);
    clock.start();
    if (pacing == Pacing::OnTicks)
        ticks.start(1);
    else
        next();
    TestEnv::runEventLoop(MeasureMs + 200);
    ticks.stop();
    client.disconnectDevice();
    return replies * 1000.0 / MeasureMs;
}

// Applied replies a second of a window that polls every millisecond.
double windowRate(MainWindow& window)
{
    MainWindowTestAccess access(window);
    access.form()->pushButtonOpenPort->click();
    const int polls = access.pollCount();
    if (!QTest::qWaitFor([&] { return access.pollCount() > polls + 20 && access.replyCount() > 0; }, 5000))
        fail("the window does not poll");
    const int before = access.replyCount();
    QElapsedTimer clock;
    clock.start();
    TestEnv::runEventLoop(MeasureMs);
    const double rate = (access.replyCount() - before) * 1000.0 / clock.elapsed();
    access.form()->pushButtonOpenPort->click();
    TestEnv::runEventLoop(50);
    return rate;
}

StatusRange statusRange(MainWindow& window)
{
    const MainWindowTestAccess::Ranges ranges = MainWindowTestAccess(window).ranges();
    return {ranges.stateStart, ranges.stateCount};
}

void showWindow(MainWindow& window, QWidget* tab)
{
    MainWindowForm* form = MainWindowTestAccess(window).form();
    form->spinBoxStatusTime->setValue(1);
    form->tabWidget->setCurrentWidget(tab);
    window.resize(1024, 768);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        fail("the window is not shown");
}

// Alternating rounds of the measurements; returns their medians in the same order.
std::vector<double> alternate(const std::vector<std::function<double()>>& measurements)
{
    std::vector<std::vector<double>> rates(measurements.size());
    for (int round = 0; round < Rounds; ++round) {
        for (std::size_t i = 0; i < measurements.size(); ++i)
            rates[i].push_back(measurements[i]());
    }
    std::vector<double> medians;
    for (const std::vector<double>& one : rates)
        medians.push_back(median(one));
    return medians;
}

// Points as an hour of polling would have left them: the simulator's slowly moving levels
// with a little measurement noise, at keys below any poll count still to come.
void preloadSeries(GraphDrawer& drawer)
{
    const double levels[] = {1.2, 3.5, 25.0};
    std::mt19937 noise(12345);
    std::uniform_real_distribution<double> jitter(-0.02, 0.02);
    for (int s = 0; s < GraphDrawer::SeriesCount; ++s) {
        const PlotSeriesRef ref = drawer.seriesForRegister(0, 2 * s);
        ref.keys->reserve(PreloadedPoints + 10000);
        ref.values->reserve(PreloadedPoints + 10000);
        for (int i = 0; i < PreloadedPoints; ++i) {
            const double t = i * 0.01;
            const double value = levels[s / 4] * (1.0 + 0.4 * std::sin(t / 7.0 + s) + jitter(noise));
            ref.keys->append(double(i - PreloadedPoints));
            ref.values->append(double(float(value)));
        }
    }
}

// Bare client back to back, window, bare client on 1 ms ticks.
void reportRates(const char* line, const std::vector<double>& rates)
{
    std::fprintf(stderr,
                 "%s: bare client %.1f polls/s, window on the status tab %.1f polls/s, bare client on 1 ms timer "
                 "ticks %.1f polls/s (%.3f of back to back)\n",
                 line, rates[0], rates[1], rates[2], rates[2] / rates[0]);
}

void printFigure(const char* name, double value)
{
    std::printf("%s %.3f\n", name, value);
    std::fflush(stdout);
}

// rz40-sim behind rz40-pacedline: the window and the bare client open the line's other end.
struct PacedDevice
{
    ChildProcess line;
    ChildProcess simulator;
    QString programEnd;

    bool start()
    {
        line.start(QStringLiteral(RZ40_PACEDLINE_PATH), {QStringLiteral("--baud"), QStringLiteral("115200")});
        const QList<QByteArray> ends = line.waitForOutput(QProcess::StandardOutput, "\n", 2).split('\n');
        if (ends.size() < 2 || ends[1].isEmpty()) {
            std::fprintf(stderr, "rz40-pacedline does not start\n");
            return false;
        }
        programEnd = QString::fromLatin1(ends[1]).mid(int(std::strlen("/dev/")));
        simulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        simulator.start(SimulatedDevice::simulatorPath(), {QStringLiteral("--port"), QString::fromLatin1(ends[0])});
        if (!simulator.waitForOutput(QProcess::StandardOutput, "listening", 1).contains("listening")) {
            std::fprintf(stderr, "rz40-sim does not listen on the paced line\n");
            return false;
        }
        const QString port = programEnd;
        Platform::setSerialPortLister([port] { return QList<SerialPortEntry>{{port, QStringLiteral("Paced line")}}; });
        return true;
    }

    ~PacedDevice()
    {
        Platform::setSerialPortLister({});
        for (ChildProcess* process : {&simulator, &line}) {
            process->terminate();
            if (!process->waitForFinished(3000))
                process->kill();
        }
    }
};

bool measureUnpaced()
{
    LinkRig rig;
    if (!rig.start()) {
        std::fprintf(stderr, "the simulated device does not start\n");
        return false;
    }
    MainWindow& window = *rig.window;
    MainWindowForm* form = rig.form();
    showWindow(window, form->tab_data);
    windowRate(window); // loads the device's register table
    const StatusRange range = statusRange(window);
    const QString port = rig.device.portName();

    const std::vector<double> rates = alternate({[&] { return bareClientRate(port, range); },
                                                 [&] { return windowRate(window); },
                                                 [&] { return bareClientRate(port, range, Pacing::OnTicks); }});
    reportRates("plain pty", rates);
    printFigure("poll-overhead", rates[1] / rates[0]);

    GraphDrawer& drawer = *rig.access().drawer();
    preloadSeries(drawer);
    form->tabWidget->setCurrentWidget(form->tab_plot);
    drawer.plotQuantity(form->comboBox_vibroparameter->currentText());
    TestEnv::runEventLoop(200);
    const std::vector<double> plotting = alternate({[&] {
                                                        form->checkBox_need_to_plot->setChecked(false);
                                                        return windowRate(window);
                                                    },
                                                    [&] {
                                                        form->checkBox_need_to_plot->setChecked(true);
                                                        return windowRate(window);
                                                    }});
    std::fprintf(stderr, "plot tab, %d points a series: plotting off %.1f polls/s, plotting on %.1f polls/s\n",
                 PreloadedPoints, plotting[0], plotting[1]);
    printFigure("poll-plotting", plotting[1] / plotting[0]);
    return true;
}

bool measurePaced()
{
    PacedDevice device;
    if (!device.start())
        return false;
    ModalAnswerer answerer;
    MainWindow window;
    showWindow(window, MainWindowTestAccess(window).form()->tab_data);
    windowRate(window);
    const StatusRange range = statusRange(window);
    const std::vector<double> rates = alternate({[&] { return bareClientRate(device.programEnd, range); },
                                                 [&] { return windowRate(window); },
                                                 [&] { return bareClientRate(device.programEnd, range, Pacing::OnTicks); }});
    reportRates("paced 115200 8N1", rates);
    printFigure("poll-overhead-paced", rates[1] / rates[0]);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestEnv::resetAppDir();
    TestEnv::installAllTables();
    if (!measureUnpaced() || !measurePaced())
        failed = true;
    return failed ? 1 : 0;
}
