#include "ptypair.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <sys/prctl.h>

namespace {

// A child that ends with this process, so that a crashed or killed test leaves no line behind.
class ChildProcess : public QProcess
{
public:
    using QProcess::QProcess;

protected:
    void setupChildProcess() override { prctl(PR_SET_PDEATHSIG, SIGTERM); }
};

const int timeoutMs = 5000;

} // namespace

PtyPair::PtyPair(QObject* parent)
    : QObject(parent)
{
    connect(&farEnd, &QSerialPort::readyRead, this, [this] { incoming += farEnd.readAll(); });
}

PtyPair::~PtyPair()
{
    closeLine();
    if (presenting)
        Platform::setSerialPortLister({});
}

bool PtyPair::start()
{
    socat = new ChildProcess(this);
    socat->setReadChannel(QProcess::StandardError);
    socat->start(QStringLiteral("socat"), {QStringLiteral("-d"), QStringLiteral("-d"),
                                           QStringLiteral("pty,raw,echo=0"), QStringLiteral("pty,raw,echo=0")});
    QByteArray log;
    QElapsedTimer clock;
    clock.start();
    while (log.count("PTY is ") < 2 && clock.elapsed() < timeoutMs && socat->state() != QProcess::NotRunning) {
        socat->waitForReadyRead(50);
        log += socat->readAll();
    }
    static const QRegularExpression ptyLine(QStringLiteral("PTY is (/dev/pts/\\d+)"));
    QStringList ends;
    auto matches = ptyLine.globalMatch(QString::fromLocal8Bit(log));
    while (matches.hasNext())
        ends.append(matches.next().captured(1));
    if (ends.size() < 2) {
        qWarning("PtyPair: socat made no pty pair: %s", log.constData());
        return false;
    }
    programEnd = ends.at(1);
    farEnd.setPortName(ends.at(0));
    farEnd.setBaudRate(QSerialPort::Baud115200);
    if (!farEnd.open(QIODevice::ReadWrite)) {
        qWarning("PtyPair: cannot open %s: %s", qPrintable(ends.at(0)), qPrintable(farEnd.errorString()));
        return false;
    }
    *presentedPort = {portName(), QStringLiteral("Pty pair")};
    return true;
}

QString PtyPair::portName() const
{
    return programEnd.mid(int(qstrlen("/dev/")));
}

void PtyPair::presentAsOnlyPort()
{
    const std::shared_ptr<const SerialPortEntry> port = presentedPort;
    Platform::setSerialPortLister([port]() {
        return port->portName.isEmpty() ? QList<SerialPortEntry>{} : QList<SerialPortEntry>{*port};
    });
    presenting = true;
}

bool PtyPair::send(const QByteArray& bytes)
{
    if (farEnd.write(bytes) != bytes.size())
        return false;
    while (farEnd.bytesToWrite() > 0) {
        if (!farEnd.waitForBytesWritten(timeoutMs))
            return false;
    }
    return true;
}

bool PtyPair::waitForTail(const QByteArray& tail, int timeoutMs)
{
    return QTest::qWaitFor([this, &tail] { return incoming.endsWith(tail); }, timeoutMs);
}

void PtyPair::closeLine()
{
    *presentedPort = {};
    farEnd.close();
    if (!socat)
        return;
    socat->kill();
    socat->waitForFinished(timeoutMs);
    delete socat;
    socat = nullptr;
}
