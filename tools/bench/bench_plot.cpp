// What an applied poll reply costs the GUI thread with plotting on as the series grow, and
// what each stored point holds in memory.
//
// stdout, one line a figure:
//   plot-cost             GUI time per reply at 1,000,000 points a series: the plot controller
//                         against the plain drawing (copy and sort all three series, rescale
//                         over every point, replot at every reply) on a plot beside it
//   plot-growth           the controller's GUI time per reply at 1,000,000 points a series
//                         against 1,000
//   plot-bytes-per-point  growth of the resident memory per point stored while 200,000
//                         replies are applied with plotting on
// Replies come every 10 ms (100 polls a second) from a timer, as the window applies them: 12
// values appended, then the quantity drawn. GUI time is the CPU time of the GUI thread over
// the run, drawing and painting included, divided by the replies. Rounds of the three
// measurements alternate; the figures are ratios of medians. Raw numbers go to stderr.
#include "plots/graphdrawer.h"
#include "testenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

constexpr int ReplyPeriodMs = 10;
constexpr int Rounds = 3;
const QString Quantity = QStringLiteral("Виброускорение");

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A reading like the simulator's: slowly moving levels with a little noise.
double reading(int series, double key)
{
    const double level = series < 4 ? 1.2 : series < 8 ? 3.5 : 25.0;
    const double noise = std::fmod(key * 0.618034 + series * 0.1, 1.0) - 0.5;
    return double(float(level * (1.0 + 0.4 * std::sin(key / 700.0 + series) + 0.04 * noise)));
}

void appendReply(GraphDrawer& drawer, double key)
{
    for (int s = 0; s < GraphDrawer::SeriesCount; ++s) {
        const PlotSeriesRef ref = drawer.seriesForRegister(0, 2 * s);
        ref.keys->append(key);
        ref.values->append(reading(s, key));
    }
}

// The drawing of a quantity as it was done before, on a plot of its own.
void drawPlainly(QCustomPlot& plot, const GraphDrawer& source)
{
    plot.yAxis->setLabel(QStringLiteral("СКЗ виброускорения A [м/с2]"));
    for (int i = 0; i < 3; ++i)
        plot.graph(i)->setData(source.seriesAt(i).keys, source.seriesAt(i).values, false);
    plot.xAxis->setLabel(QStringLiteral("Время T [с]"));
    const Qt::GlobalColor colours[] = {Qt::blue, Qt::red, Qt::black};
    const char* names[] = {"Ось X", "Ось Y", "Ось Z"};
    for (int i = 0; i < 3; ++i) {
        plot.graph(i)->setPen(QPen(colours[i]));
        plot.graph(i)->setName(QString::fromUtf8(names[i]));
    }
    plot.rescaleAxes(false);
    plot.replot(QCustomPlot::rpRefreshHint);
}

// One series store with its plot, shown as in the window.
struct Rig
{
    QCustomPlot plot;
    GraphDrawer drawer{&plot, nullptr};
    double nextKey = 0;

    Rig()
    {
        plot.resize(900, 500);
        plot.show();
    }

    void fill(int points)
    {
        for (int i = 0; i < points; ++i)
            appendReply(drawer, nextKey++);
    }
};

// Milliseconds of GUI-thread CPU time per reply for `replies` replies arriving every
// ReplyPeriodMs, each handled by `apply`, with the event loop running between them.
double guiTimePerReply(int replies, const std::function<void()>& apply)
{
    QEventLoop loop;
    QTimer timer;
    int applied = 0;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        apply();
        if (++applied == replies)
            QTimer::singleShot(4 * ReplyPeriodMs, &loop, &QEventLoop::quit);
    });
    const double before = threadCpuMs();
    timer.start(ReplyPeriodMs);
    loop.exec();
    return (threadCpuMs() - before) / replies;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // Memory first, while nothing else holds points: replies applied as the window does.
    Rig big;
    TestEnv::runEventLoop(300);
    const int memoryReplies = 200000;
    const double residentBefore = residentBytes();
    for (int i = 0; i < memoryReplies; ++i) {
        appendReply(big.drawer, big.nextKey++);
        big.drawer.plotQuantity(Quantity);
    }
    const double bytesPerPoint =
        (residentBytes() - residentBefore) / (double(memoryReplies) * GraphDrawer::SeriesCount);
    std::fprintf(stderr, "memory: %.1f bytes a point stored, plotting on (%d points in each of %d series)\n",
                 bytesPerPoint, memoryReplies, GraphDrawer::SeriesCount);

    big.fill(1000000 - memoryReplies);
    Rig small;
    small.fill(1000);
    QCustomPlot plain;
    for (int i = 0; i < 3; ++i)
        plain.addGraph(nullptr, nullptr);
    plain.legend->setVisible(true);
    plain.resize(900, 500);
    plain.show();
    big.drawer.plotQuantity(Quantity);
    small.drawer.plotQuantity(Quantity);
    drawPlainly(plain, big.drawer);
    TestEnv::runEventLoop(300);

    std::vector<double> smallCost, bigCost, plainCost;
    for (int round = 0; round < Rounds; ++round) {
        smallCost.push_back(guiTimePerReply(300, [&] {
            appendReply(small.drawer, small.nextKey++);
            small.drawer.plotQuantity(Quantity);
        }));
        bigCost.push_back(guiTimePerReply(300, [&] {
            appendReply(big.drawer, big.nextKey++);
            big.drawer.plotQuantity(Quantity);
        }));
        plainCost.push_back(guiTimePerReply(6, [&] {
            appendReply(big.drawer, big.nextKey++);
            drawPlainly(plain, big.drawer);
        }));
    }
    const double smallMs = median(smallCost);
    const double bigMs = median(bigCost);
    const double plainMs = median(plainCost);
    std::fprintf(stderr,
                 "GUI time per reply: %.3f ms at 1,000 points a series, %.3f ms at 1,000,000; plain drawing at "
                 "1,000,000: %.3f ms\n",
                 smallMs, bigMs, plainMs);
    std::printf("plot-cost %.4f\n", bigMs / plainMs);
    std::printf("plot-growth %.3f\n", bigMs / smallMs);
    std::printf("plot-bytes-per-point %.1f\n", bytesPerPoint);
    return 0;
}
