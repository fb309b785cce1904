#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// A helper process of a test that ends with the test, so that a crashed or killed test leaves
// no line or simulator behind.
class ChildProcess : public QProcess
{
public:
    using QProcess::QProcess;

    // Waits until the channel has shown `marker` `needed` times, the process ended or the
    // start time-out passed; returns what it printed meanwhile.
    QByteArray waitForOutput(ProcessChannel channel, const QByteArray& marker, int needed);

    // Starts socat on a pseudo-terminal pair and returns the pair's two ends ("/dev/pts/N"),
    // or nothing (with a warning naming `who`) when that fails.
    QStringList startPtyPair(const char* who);

    static constexpr int StartTimeoutMs = 5000;

protected:
    void setupChildProcess() override;
};
