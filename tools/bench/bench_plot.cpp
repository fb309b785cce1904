// What one redraw of a quantity costs as its series grow: the series are never cut while
// plotting is on, and every applied poll redraws. Prints the time per call and per point
// for short and long series, and the ratio of the long to the short per-point cost.
#include "plots/graphdrawer.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

double millisecondsPerCall(GraphDrawer& drawer, int points)
{
    drawer.clearCanvas();
    for (int s = 0; s < GraphDrawer::SeriesCount; ++s) {
        const PlotSeriesRef ref = drawer.seriesForRegister(0, 2 * s);
        for (int i = 0; i < points; ++i) {
            ref.keys->append(i);
            ref.values->append((i % 97) * 0.01 + s);
        }
    }
    const int calls = points >= 100000 ? 5 : 50;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < calls; ++i)
        drawer.plotQuantity(QStringLiteral("Виброускорение"));
    return double(clock.nsecsElapsed()) / 1e6 / calls;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCustomPlot plot;
    plot.resize(640, 480);
    GraphDrawer drawer(&plot, nullptr);
    millisecondsPerCall(drawer, 100); // warm-up

    const int shortSeries = 1000;
    const int longSeries = 100000;
    const double shortCall = millisecondsPerCall(drawer, shortSeries);
    const double longCall = millisecondsPerCall(drawer, longSeries);
    std::printf("plotQuantity, three curves of N points each\n");
    std::printf("  N = %6d   %9.3f ms a call   %8.3f us a point\n", shortSeries, shortCall, shortCall * 1000 / shortSeries);
    std::printf("  N = %6d   %9.3f ms a call   %8.3f us a point\n", longSeries, longCall, longCall * 1000 / longSeries);
    std::printf("  per-point cost, long against short: %.2f\n", (longCall / longSeries) / (shortCall / shortSeries));
    std::printf("  at one poll a second, N = %d is reached after %.1f hours\n", longSeries, longSeries / 3600.0);
    return 0;
}
