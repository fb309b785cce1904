/*
 * Wraps port enumeration and sleeping; port queries go through one replaceable lister shared by
 * the whole process.
 */
#include "platform.h"

#include <QSerialPortInfo>
#include <QThread>

namespace {

QList<SerialPortEntry> systemSerialPorts()
{
    QList<SerialPortEntry> ports;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : infos)
        ports.append({info.portName(), info.description()});
    return ports;
}

// The static is built on first use, so the system lister is in place before any caller can query
// or replace it.
SerialPortLister& currentLister()
{
    static SerialPortLister lister = systemSerialPorts;
    return lister;
}

} // namespace

namespace Platform {

QList<SerialPortEntry> availableSerialPorts()
{
    return currentLister()();
}

void setSerialPortLister(SerialPortLister lister)
{
    currentLister() = lister ? std::move(lister) : SerialPortLister(systemSerialPorts);
}

void sleepMs(int milliseconds)
{
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

} // namespace Platform
