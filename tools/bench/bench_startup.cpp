// Start-up: the time from starting the program's process to its window shown, against a
// bare QApplication with an empty QMainWindow measured in the same run. The benchmark starts
// itself as the child in either role, so that both load the same binary and libraries.
// Prints `startup <window median / bare median>`; the times go to stderr.
#include "mainwindow/mainwindow.h"
#include "testenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <QProcess>
#include <QTextCodec>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int Runs = 15;
constexpr int ChildTimeoutMs = 30000;
const char* const WindowRole = "--child-window";
const char* const BareRole = "--child-bare";

// Says "shown" on stdout at the window's first paint and ends the event loop.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            QCoreApplication::quit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen = false;
};

// What the program's main does, up to the first paint of its window.
int runChild(int argc, char* argv[], bool programWindow)
{
    QApplication app(argc, argv);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    std::unique_ptr<QMainWindow> window;
    if (programWindow)
        window = std::make_unique<MainWindow>();
    else
        window = std::make_unique<QMainWindow>();
    FirstPaint firstPaint;
    window->installEventFilter(&firstPaint);
    window->show();
    return app.exec();
}

// Milliseconds from starting the child to its "shown", or a negative value on failure.
double timeToShown(const char* role)
{
    QProcess child;
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(role)});
    QByteArray output;
    while (!output.contains("shown") && child.waitForReadyRead(ChildTimeoutMs))
        output += child.readAllStandardOutput();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (!child.waitForFinished(ChildTimeoutMs))
        child.kill();
    if (output.contains("shown"))
        return ms;
    std::fprintf(stderr, "startup: %s did not show its window: %s\n", role, child.readAllStandardError().constData());
    return -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::strcmp(argv[1], WindowRole) == 0)
        return runChild(argc, argv, true);
    if (argc > 1 && std::strcmp(argv[1], BareRole) == 0)
        return runChild(argc, argv, false);

    QCoreApplication app(argc, argv);
    // The window looks for its register tables beside the program.
    TestEnv::resetAppDir();
    TestEnv::installAllTables();

    std::vector<double> window;
    std::vector<double> bare;
    timeToShown(BareRole); // warm-up: the files are in the page cache afterwards
    timeToShown(WindowRole);
    for (int run = 0; run < Runs; ++run) {
        bare.push_back(timeToShown(BareRole));
        window.push_back(timeToShown(WindowRole));
        if (bare.back() < 0 || window.back() < 0)
            return 1;
    }
    const double windowMs = median(window);
    const double bareMs = median(bare);
    std::fprintf(stderr, "startup: start to window shown, medians of %d runs: program window %.1f ms, "
                         "bare QApplication with an empty QMainWindow %.1f ms\n",
                 Runs, windowMs, bareMs);
    std::printf("startup %.2f\n", windowMs / bareMs);
    return 0;
}
