// Soak: the window polls the simulated device every 1 ms with plotting on, on the plot tab,
// for ten minutes (or --seconds N), while the simulator switches to its next fault mode every
// few seconds. Prints the memory growth per million points held, from a line fitted to the
// resident size against the points held after a warm-up, and the longest gap between the
// ticks of a 10 ms timer. Progress and the simulator's fault switches go to stderr.
#include "linkrig.h"
#include "testenv.h"

#include "plots/graphdrawer.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int FaultPeriodMs = 5000;
constexpr int TickMs = 10;
constexpr int SampleMs = 1000;

struct Sample
{
    double points;
    double residentBytes;
};

double residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024;
    }
    return 0;
}

qint64 pointsHeld(const GraphDrawer& drawer)
{
    qint64 points = 0;
    for (int s = 0; s < GraphDrawer::SeriesCount; ++s)
        points += drawer.seriesAt(s).keys.size();
    return points;
}

// Least-squares slope of the resident size over the points held.
double bytesPerPoint(const std::vector<Sample>& samples)
{
    const double n = double(samples.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Sample& s : samples) {
        sx += s.points;
        sy += s.residentBytes;
        sxx += s.points * s.points;
        sxy += s.points * s.residentBytes;
    }
    const double spread = n * sxx - sx * sx;
    return spread > 0 ? (n * sxy - sx * sy) / spread : 0;
}

int secondsFromArguments(int argc, char* argv[])
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            return std::max(10, std::atoi(argv[i + 1]));
    }
    return 600;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = secondsFromArguments(argc, argv);
    TestEnv::resetAppDir();
    TestEnv::installAllTables();

    LinkRig rig;
    if (!rig.start({QStringLiteral("--fault-cycle"), QString::number(FaultPeriodMs)})) {
        std::fprintf(stderr, "soak: the simulated device does not start\n");
        return 1;
    }
    MainWindowForm* form = rig.form();
    rig.window->show();
    form->tabWidget->setCurrentWidget(form->tab_plot);
    form->checkBox_need_to_plot->setChecked(true);
    form->spinBoxStatusTime->setValue(1);
    rig.clickConnect();
    if (!rig.connected()) {
        std::fprintf(stderr, "soak: the window does not connect: %s\n", qPrintable(rig.statusMessage()));
        return 1;
    }

    QElapsedTimer run;
    run.start();
    QElapsedTimer sinceTick;
    sinceTick.start();
    double longestGapMs = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &app, [&] {
        longestGapMs = std::max(longestGapMs, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    ticker.start(TickMs);

    // The first tenth of the run settles the allocator and the first table loads.
    const qint64 warmUpMs = seconds * 100LL;
    std::vector<Sample> samples;
    const GraphDrawer& drawer = *rig.access().drawer();
    int sampleTicks = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &app, [&] {
        if (run.elapsed() >= warmUpMs)
            samples.push_back({double(pointsHeld(drawer)), residentBytes()});
        if (++sampleTicks % 60 == 0)
            std::fprintf(stderr, "soak: %llds, %d polls, %d replies, %lld points, %.1f MB resident\n",
                         run.elapsed() / 1000, rig.access().pollCount(), rig.access().replyCount(),
                         pointsHeld(drawer), residentBytes() / 1e6);
        if (run.elapsed() >= seconds * 1000LL)
            app.quit();
    });
    sampler.start(SampleMs);
    app.exec();
    ticker.stop();
    rig.clickConnect();

    std::fprintf(stderr, "soak: %d s, %d polls, %d replies applied, %lld points held, %.1f MB resident; "
                         "memory fitted over %zu samples after a %lld s warm-up\n",
                 seconds, rig.access().pollCount(), rig.access().replyCount(), pointsHeld(drawer),
                 residentBytes() / 1e6, samples.size(), warmUpMs / 1000);
    std::printf("soak-memory-growth %.1f\n", bytesPerPoint(samples)); // MB per million points
    std::printf("soak-stall %.0f\n", longestGapMs);
    return 0;
}
