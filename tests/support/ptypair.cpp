/*
 * Lets socat make a pseudo-terminal pair, keeps one end open as the test's side and offers the
 * other to the program through the platform's port lister. Bytes from the program gather in a
 * buffer as events are processed, which waitForTail() does while it waits. closeLine() ends the
 * pair and empties the entry that the lister reports.
 */
#include "ptypair.h"

#include "childprocess.h"

#include <QProcess>
#include <QtTest>


namespace {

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
    // Only a pair that installed a lister resets it, so one that never did leaves another's in
    // place.
    if (presenting)
        Platform::setSerialPortLister({});
}

bool PtyPair::start()
{
    auto* line = new ChildProcess(this);
    socat = line;
    const QStringList ends = line->startPtyPair("PtyPair");
    if (ends.size() < 2)
        return false;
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
    // Drops the first five characters: "/dev/pts/7" becomes "pts/7".
    return programEnd.mid(int(qstrlen("/dev/")));
}

void PtyPair::presentAsOnlyPort()
{
    // The lister shares the entry instead of copying it, so it sees closeLine() empty the entry
    // and stays valid after this object is gone.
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
    // One wait may cover only part of the data, hence the loop until the buffer is empty.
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
    // A test may close the line before the destructor does; the second call ends here.
    if (!socat)
        return;
    socat->kill();
    socat->waitForFinished(timeoutMs);
    delete socat;
    socat = nullptr;
}
