// Whether the console keeps up with a device at the top rate of the baud-rate menu. The
// benchmark is the device on the far end of a pty pair, writing from a thread of its own, and
// the window shows the console on a screen of its own (offscreen) that is already full.
// Figures, one "name value" line each on stdout:
//   console-lines           lines a second the console absorbed, over the device's 6250 lines
//                           a second (32-byte lines at 2000000 baud, 10 bits a byte), for 20 s
//   console-stall           the longest gap, in ms, between two ticks of a 10 ms timer meanwhile
//   console-lines-unpaced   the same with the lines written as fast as the line takes them
//   console-stall-unpaced
//   console-stall-random    4 MB of random bytes, mostly not UTF-8
//   console-stall-nolf      5 MB without a line feed
// Everything else goes to stderr.
#include "childprocess.h"
#include "mainwindow/platform.h"
#include "mainwindowaccess.h"
#include "modalanswerer.h"
#include "testenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int RunSeconds = 20;
constexpr int LineBytes = 32;
constexpr double DeviceLinesPerSecond = 2000000.0 / 10 / LineBytes;
constexpr int ConsoleCap = 5000;
// How long a run may take to show what was written before it is given up.
constexpr int DrainTimeoutMs = 120000;

using Clock = std::chrono::steady_clock;

// Line `sequence` of the device: "#" and ten digits, then filler to 32 bytes with the line feed.
QByteArray deviceLine(qint64 sequence)
{
    QByteArray line = "#" + QByteArray::number(sequence).rightJustified(10, '0') + " ";
    line += QByteArray("abcdefghijklmnopqrstuvwxyz").left(LineBytes - 1 - line.size());
    return line + '\n';
}

QByteArray deviceLines(qint64 first, int count)
{
    QByteArray lines;
    lines.reserve(count * LineBytes);
    for (int i = 0; i < count; ++i)
        lines += deviceLine(first + i);
    return lines;
}

// The sequence number of a console line that shows a device line, or -1.
qint64 sequenceOf(const QString& text)
{
    const int hash = text.lastIndexOf(QLatin1Char('#'));
    bool ok = false;
    const qint64 sequence = hash < 0 ? -1 : text.midRef(hash + 1, 10).toLongLong(&ok);
    return ok ? sequence : -1;
}

// The device's end of the line, written by a thread of its own so that the device does not
// wait for the window.
class Device
{
public:
    ~Device() { join(); if (fd >= 0) ::close(fd); }

    bool open(const QString& path)
    {
        fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_NOCTTY);
        termios settings{};
        if (fd < 0 || ::tcgetattr(fd, &settings) != 0)
            return false;
        ::cfmakeraw(&settings);
        return ::tcsetattr(fd, TCSANOW, &settings) == 0;
    }

    void run(std::function<void(int)> work)
    {
        join();
        finished = false;
        thread = std::thread([this, work] {
            work(fd);
            finished = true;
        });
    }
    bool done() const { return finished; }
    void join()
    {
        if (thread.joinable())
            thread.join();
    }

private:
    int fd = -1;
    std::thread thread;
    std::atomic<bool> finished{true};
};

bool writeAll(int fd, const QByteArray& bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0)
            return false;
        written += n;
    }
    return true;
}

// Writes the lines due at the device's rate every millisecond; returns how many it wrote.
qint64 writePaced(int fd, qint64 first)
{
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(RunSeconds);
    qint64 written = 0;
    for (auto now = start; now < end; now = Clock::now()) {
        const double seconds = std::chrono::duration<double>(now - start).count();
        const qint64 due = qint64(seconds * DeviceLinesPerSecond);
        if (due > written && !writeAll(fd, deviceLines(first + written, int(due - written))))
            break;
        written = qMax(written, due);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const qint64 total = qint64(RunSeconds * DeviceLinesPerSecond);
    if (written < total && writeAll(fd, deviceLines(first + written, int(total - written))))
        written = total;
    return written;
}

// Writes lines as fast as the line takes them; returns how many it wrote.
qint64 writeUnpaced(int fd, qint64 first)
{
    const auto end = Clock::now() + std::chrono::seconds(RunSeconds);
    constexpr int Chunk = 256;
    qint64 written = 0;
    while (Clock::now() < end && writeAll(fd, deviceLines(first + written, Chunk)))
        written += Chunk;
    return written;
}

// The window with its console shown and open on the program's end of the pair.
struct ConsoleUnderTest
{
    ModalAnswerer answerer;
    std::unique_ptr<MainWindow> window;

    bool open(const QString& programEnd)
    {
        const SerialPortEntry port{programEnd.mid(int(qstrlen("/dev/"))), QStringLiteral("Pty pair")};
        Platform::setSerialPortLister([port] { return QList<SerialPortEntry>{port}; });
        window = std::make_unique<MainWindow>();
        MainWindowTestAccess access(*window);
        access.setProtocol(MainWindow::UartRaw);
        access.setLineSettings(2000000);
        access.form()->tabWidget->setCurrentWidget(access.form()->tab_console);
        window->resize(1024, 768);
        window->show();
        access.form()->pushButtonOpenPort->click();
        return access.serialPort()->isOpen();
    }
    QTextDocument* document() const { return MainWindowTestAccess(*window).form()->console->document(); }
    QString lastLine() const { return document()->lastBlock().text(); }
};

// Runs the event loop while the device writes and until `shownAll` holds, timing a 10 ms timer.
struct Run
{
    double longestGapMs = 0;
    double seconds = 0;
    bool complete = false;
};

Run watch(Device& device, const std::function<bool()>& shownAll)
{
    Run run;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = clock.nsecsElapsed();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        const qint64 now = clock.nsecsElapsed();
        run.longestGapMs = qMax(run.longestGapMs, (now - lastTick) / 1e6);
        lastTick = now;
    });
    ticker.start(10);
    while (!(device.done() && shownAll()) && clock.elapsed() < RunSeconds * 1000 + DrainTimeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    run.complete = device.done() && shownAll();
    run.seconds = clock.elapsed() / 1000.0;
    device.join();
    return run;
}

// Lines of `first` on, written by `writer`: the rate at which the console showed them (from the
// first to the last) over the device's rate, and the longest stall.
struct LineFigures
{
    double ratio = 0;
    double stallMs = 0;
    qint64 lines = 0;
};

LineFigures measureLines(ConsoleUnderTest& console, Device& device, qint64 first,
                         qint64 (*writer)(int, qint64))
{
    std::atomic<qint64> written{-1};
    QElapsedTimer clock;
    clock.start();
    qint64 newest = first - 1;
    qint64 firstShownNs = -1;
    qint64 newestShownNs = -1;
    const QMetaObject::Connection watching =
        QObject::connect(console.document(), &QTextDocument::contentsChanged, console.window.get(), [&] {
        const qint64 shown = sequenceOf(console.lastLine());
        if (shown <= newest)
            return;
        newest = shown;
        newestShownNs = clock.nsecsElapsed();
        if (firstShownNs < 0)
            firstShownNs = newestShownNs;
    });
    device.run([&written, first, writer](int fd) { written = writer(fd, first); });
    const Run run = watch(device, [&] { return written >= 0 && newest >= first + written - 1; });
    QObject::disconnect(watching);

    LineFigures figures;
    figures.lines = newest - first + 1;
    figures.stallMs = run.longestGapMs;
    const double seconds = (newestShownNs - firstShownNs) / 1e9;
    if (figures.lines > 1 && seconds > 0)
        figures.ratio = (figures.lines - 1) / seconds / DeviceLinesPerSecond;
    std::fprintf(stderr, "  %lld of %lld lines shown in %.2f s (%.0f lines/s)%s\n", figures.lines,
                 qint64(written), seconds, figures.lines / qMax(seconds, 1e-9),
                 run.complete ? "" : ", not all of them");
    return figures;
}

// Writes `bytes` and a last line of its own, and returns the longest stall until that line shows.
double measureFlood(ConsoleUnderTest& console, Device& device, const QByteArray& bytes, const char* name)
{
    const QByteArray marker = QByteArrayLiteral("end of ") + name;
    device.run([bytes, marker](int fd) { writeAll(fd, bytes + '\n' + marker + '\n'); });
    const Run run = watch(device, [&] { return console.lastLine().endsWith(QString::fromLatin1(marker)); });
    std::fprintf(stderr, "  %s: %lld bytes shown in %.2f s%s\n", name, qint64(bytes.size()), run.seconds,
                 run.complete ? "" : ", not all of them");
    return run.longestGapMs;
}

QByteArray randomBytes(int size, QRandomGenerator& random, const QByteArray& alphabet = {})
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes) {
        const quint32 value = random.generate();
        byte = alphabet.isEmpty() ? char(value) : alphabet.at(int(value % uint(alphabet.size())));
    }
    return bytes;
}

// Checks that the console holds its cap of consecutive lines, newest last.
bool consoleHoldsNewest(const ConsoleUnderTest& console, qint64 newest)
{
    const QTextDocument* document = console.document();
    if (document->blockCount() != ConsoleCap)
        return false;
    qint64 expected = newest - ConsoleCap + 1;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next(), ++expected) {
        if (sequenceOf(block.text()) != expected)
            return false;
    }
    return true;
}

void print(const char* name, double value)
{
    std::printf("%s %.3f\n", name, value);
    std::fflush(stdout);
}

// Measures the lines of `first` on and prints their figures; returns the next line's number.
qint64 reportLines(ConsoleUnderTest& console, Device& device, qint64 first, qint64 (*writer)(int, qint64),
                   const char* linesName, const char* stallName)
{
    const LineFigures figures = measureLines(console, device, first, writer);
    const qint64 next = first + figures.lines;
    TestEnv::runEventLoop(300);
    if (!consoleHoldsNewest(console, next - 1))
        std::fprintf(stderr, "  the console does not hold the newest %d lines in order\n", ConsoleCap);
    print(linesName, figures.ratio);
    print(stallName, figures.stallMs);
    return next;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestEnv::resetAppDir();
    TestEnv::installAllTables();

    ChildProcess line;
    const QStringList ends = line.startPtyPair("rz40-bench-console");
    Device device;
    ConsoleUnderTest console;
    if (ends.size() < 2 || !device.open(ends.at(0)) || !console.open(ends.at(1))) {
        std::fprintf(stderr, "no console on a pty pair\n");
        return 1;
    }

    // The console starts full.
    device.run([](int fd) { writeAll(fd, deviceLines(0, ConsoleCap)); });
    watch(device, [&] { return sequenceOf(console.lastLine()) == ConsoleCap - 1; });
    TestEnv::runEventLoop(300);

    std::fprintf(stderr, "paced at %.0f lines a second for %d s\n", DeviceLinesPerSecond, RunSeconds);
    const qint64 next = reportLines(console, device, ConsoleCap, writePaced, "console-lines", "console-stall");
    std::fprintf(stderr, "unpaced for %d s\n", RunSeconds);
    reportLines(console, device, next, writeUnpaced, "console-lines-unpaced", "console-stall-unpaced");

    QRandomGenerator random(7);
    std::fprintf(stderr, "floods\n");
    print("console-stall-random", measureFlood(console, device, randomBytes(4 << 20, random), "random"));
    const QByteArray noLineFeed = randomBytes(5 << 20, random, "abcdefghijklmnopqrstuvwxyz0123456789");
    print("console-stall-nolf", measureFlood(console, device, noLineFeed, "nolf"));
    line.kill();
    line.waitForFinished();
    return 0;
}
