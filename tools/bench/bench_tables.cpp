// Register-table files with very long lines: how long the readers take on a file that is one
// long name against a file of the same size in short lines, how much memory a read of the long
// line adds, and what the name costs a polling window. Prints one "NAME VALUE" line per figure
// on stdout, each a ratio of two things measured in this run, and the raw numbers on stderr.
#include "linkrig.h"
#include "testenv.h"

#include "mainwindow/registertable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextCodec>
#include <QTextStream>

#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int FileBytes = 20 << 20;
constexpr int MeasureMs = 2000;

void figure(const char* name, double value)
{
    std::printf("%s %.2f\n", name, value);
}

void detail(const char* name, double value)
{
    std::fprintf(stderr, "  %-40s %10.2f\n", name, value);
}

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The shipped version-15 table with line `line` given a name of `nameBytes` bytes; written in
// pieces, so that the benchmark itself never holds the long line.
QString writeTable(const QString& path, int line, int nameBytes)
{
    QFile shipped(TestEnv::appPath(QStringLiteral("Tables/table_ru_15.rgt")));
    shipped.open(QIODevice::ReadOnly);
    QList<QByteArray> lines = shipped.readAll().split('\n');
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (int i = 0; i < lines.size(); ++i) {
        if (i == line) {
            file.write(lines.at(i).left(lines.at(i).indexOf('=') + 1));
            const QByteArray piece(1 << 16, 'x');
            for (int written = 0; written < nameBytes; written += piece.size())
                file.write(piece);
        } else {
            file.write(lines.at(i));
        }
        file.write("\n");
    }
    return path;
}

QString writeShortLines(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray block;
    for (int address = 0; block.size() < (1 << 16); ++address)
        block += QByteArray::number(address % 60000) + "=СКЗ виброускорения X, м/с2\n";
    for (int written = 0; written < FileBytes; written += block.size())
        file.write(block);
    return path;
}

// Both readers over the file, as a table load runs them.
double boundedReadMs(const QString& path)
{
    QElapsedTimer clock;
    clock.start();
    QFile file(path);
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream ranges(&file);
    ranges.setCodec("UTF-8");
    RegisterTable::inferRanges(ranges, QStringLiteral("Служебный регистр"), QStringLiteral("Код ошибки"));
    file.seek(0);
    QTextStream names(&file);
    QStringList list;
    for (int i = 0; i < 40; ++i)
        list << QString();
    RegisterTable::readNames(names, list);
    return clock.nsecsElapsed() / 1e6;
}

// The same two passes a whole line at a time, for comparison.
double wholeLineReadMs(const QString& path)
{
    QElapsedTimer clock;
    clock.start();
    QFile file(path);
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream in(&file);
    in.setCodec("UTF-8");
    qint64 characters = 0;
    while (!in.atEnd())
        characters += in.readLine().trimmed().size();
    file.seek(0);
    QTextStream again(&file);
    for (int i = 0; i < 40 && !again.atEnd(); ++i)
        characters += again.readLine().size();
    return characters > 0 ? clock.nsecsElapsed() / 1e6 : 0.0;
}

double windowLoadMs()
{
    QElapsedTimer clock;
    clock.start();
    MainWindow window;
    return clock.nsecsElapsed() / 1e6;
}

// Status replies a second applied by a shown window on its data tab, poll period 1 ms.
double pollsPerSecond(LinkRig& rig)
{
    rig.window = std::make_unique<MainWindow>();
    rig.window->show();
    rig.form()->tabWidget->setCurrentWidget(rig.form()->tab_data);
    rig.form()->spinBoxStatusTime->setValue(1);
    rig.clickConnect();
    QElapsedTimer wait;
    wait.start();
    while (rig.access().pollCount() < 5 && wait.elapsed() < 5000)
        TestEnv::runEventLoop(10);
    const int before = rig.access().replyCount();
    QElapsedTimer clock;
    clock.start();
    TestEnv::runEventLoop(MeasureMs);
    const double rate = (rig.access().replyCount() - before) * 1000.0 / clock.elapsed();
    rig.clickConnect();
    rig.window.reset();
    return rate;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    TestEnv::resetAppDir();
    TestEnv::installAllTables();

    const QString longLine = writeTable(TestEnv::appPath(QStringLiteral("long-line.rgt")), 16, FileBytes);
    const QString shortLines = writeShortLines(TestEnv::appPath(QStringLiteral("short-lines.rgt")));

    const double shortMs = boundedReadMs(shortLines);
    const long rssBefore = peakRssKb();
    const double longMs = boundedReadMs(longLine);
    const long rssBounded = peakRssKb();
    const double wholeMs = wholeLineReadMs(longLine);
    const long rssWhole = peakRssKb();
    detail("read ms, 20 MB of short lines", shortMs);
    detail("read ms, 20 MB one name", longMs);
    figure("table-read-long-line", longMs / shortMs);
    detail("whole-line read ms, 20 MB one name", wholeMs);
    detail("peak RSS growth KB, reading one name", double(rssBounded - rssBefore));
    detail("peak RSS growth KB, whole-line reading", double(rssWhole - rssBounded));
    QFile::remove(shortLines);

    {
        ModalAnswerer answerer;
        const double shipped = windowLoadMs();
        QFile::remove(TestEnv::appPath(QStringLiteral("Tables/table_ru_15.rgt")));
        QFile::rename(longLine, TestEnv::appPath(QStringLiteral("Tables/table_ru_15.rgt")));
        const double longName = windowLoadMs();
        detail("window load ms, shipped table", shipped);
        detail("window load ms, 20 MB name", longName);
        figure("table-load-long-name", longName / shipped);
    }

    TestEnv::installTable(QStringLiteral("table_ru_15.rgt"));
    LinkRig rig;
    if (!rig.device.start()) {
        std::fprintf(stderr, "the simulated device does not start\n");
        return 1;
    }
    rig.device.presentAsOnlyPort();
    const double shippedRate = pollsPerSecond(rig);
    writeTable(TestEnv::appPath(QStringLiteral("Tables/table_ru_15.rgt")), 16, 1 << 20);
    const double longNameRate = pollsPerSecond(rig);
    detail("polls/s, shipped table", shippedRate);
    detail("polls/s, 1 MB name", longNameRate);
    figure("table-poll-long-name", longNameRate / shippedRate);
    TestEnv::resetAppDir();
    return 0;
}
