/*
 * Starts child processes that do not outlive their parent and polls their output for a marker; on
 * top of that, has socat open two linked pseudo-terminals and returns their device paths.
 */
#include "childprocess.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <csignal>
#include <sys/prctl.h>

void ChildProcess::setupChildProcess()
{
    // Runs in the child before exec and stays in force across it, so the kernel sends SIGTERM even
    // when the parent crashes.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}

QByteArray ChildProcess::waitForOutput(ProcessChannel channel, const QByteArray& marker, int needed)
{
    setReadChannel(channel);
    waitForStarted(StartTimeoutMs);
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    // Counts over everything gathered so far, so a marker split between two reads still counts;
    // timeout or exit returns what came.
    while (output.count(marker) < needed && clock.elapsed() < StartTimeoutMs && state() == QProcess::Running) {
        waitForReadyRead(50);
        output += readAll();
    }
    return output;
}

QStringList ChildProcess::startPtyPair(const char* who)
{
    start(QStringLiteral("socat"), {QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("pty,raw,echo=0"),
                                    QStringLiteral("pty,raw,echo=0")});
    if (!waitForStarted(StartTimeoutMs)) {
        qWarning("%s: socat does not start: %s", who, qPrintable(errorString()));
        return {};
    }
    // socat logs its notices to stderr, one such line per end.
    const QByteArray log = waitForOutput(QProcess::StandardError, "PTY is ", 2);
    static const QRegularExpression ptyLine(QStringLiteral("PTY is (/dev/pts/\\d+)"));
    QStringList ends;
    auto matches = ptyLine.globalMatch(QString::fromLocal8Bit(log));
    while (matches.hasNext())
        ends.append(matches.next().captured(1));
    if (ends.size() < 2) {
        qWarning("%s: socat made no pty pair: %s", who, log.constData());
        return {};
    }
    return ends;
}
