// How fast the CSV export writes: 1,000,000 points in each of the twelve series, exported
// by the plot controller, against writing the very same bytes with one buffered write a file.
//
// stdout: csv-export  export rate / one-write rate, both in bytes a second, each the fastest
//                     of alternating rounds: how long the kernel takes to take the same bytes
//                     into its page cache varies several fold from one write to the next.
//                     Raw numbers go to stderr.
#include "modalanswerer.h"
#include "plots/graphdrawer.h"
#include "testenv.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int Points = 1000000;
constexpr int Rounds = 5;

QString dataFolder()
{
    return TestEnv::appPath(QStringLiteral("Data"));
}

// Seconds from the call to the export's information box, which opens once all files are closed.
double exportSeconds(GraphDrawer& drawer)
{
    ModalAnswerer answerer;
    QElapsedTimer clock;
    double seconds = 0;
    answerer.enqueue([&](QWidget* box) {
        seconds = clock.nsecsElapsed() / 1e9;
        box->close();
    });
    clock.start();
    drawer.exportDataTxt();
    return seconds;
}

// Reads back what the export wrote and writes each file again with one write.
double oneWriteSeconds(qint64* bytes)
{
    QDir folder(dataFolder());
    QList<QByteArray> contents;
    for (const QString& name : folder.entryList(QDir::Files)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            contents << file.readAll();
    }
    *bytes = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < contents.size(); ++i) {
        QFile file(folder.filePath(QStringLiteral("again-%1.csv").arg(i)));
        if (file.open(QIODevice::WriteOnly | QIODevice::Text) && file.write(contents[i]) == contents[i].size())
            *bytes += contents[i].size();
        file.close();
    }
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestEnv::resetAppDir();

    QCustomPlot plot;
    GraphDrawer drawer(&plot, nullptr);
    // Readings as the device sends them: floats around their levels, a few negative.
    for (int s = 0; s < GraphDrawer::SeriesCount; ++s) {
        const PlotSeriesRef ref = drawer.seriesForRegister(0, 2 * s);
        const double level = s < 4 ? 1.2 : s < 8 ? 3.5 : 25.0;
        for (int i = 0; i < Points; ++i) {
            ref.keys->append(i + 1);
            ref.values->append(double(float(level * std::sin(i / 500.0 + s) + 0.3 * level)));
        }
    }

    std::vector<double> exportRates;
    std::vector<double> writeRates;
    for (int round = 0; round < Rounds; ++round) {
        const double exportTook = exportSeconds(drawer);
        qint64 bytes = 0;
        const double writeTook = oneWriteSeconds(&bytes);
        if (bytes == 0 || exportTook <= 0) {
            std::fprintf(stderr, "the export wrote nothing into %s\n", qPrintable(dataFolder()));
            return 1;
        }
        exportRates.push_back(bytes / exportTook);
        writeRates.push_back(bytes / writeTook);
        std::fprintf(stderr, "round %d: %.1f MB exported in %.3f s, written again in %.3f s\n", round + 1,
                     bytes / 1e6, exportTook, writeTook);
        QDir(dataFolder()).removeRecursively();
    }
    const double exportRate = *std::max_element(exportRates.begin(), exportRates.end());
    const double writeRate = *std::max_element(writeRates.begin(), writeRates.end());
    std::fprintf(stderr, "export %.1f MB/s, one write of the same bytes %.1f MB/s\n", exportRate / 1e6,
                 writeRate / 1e6);
    std::printf("csv-export %.3f\n", exportRate / writeRate);
    return 0;
}
