#pragma once

#include <QList>
#include <QString>

#include <functional>

// One serial port as the system reports it.
struct SerialPortEntry
{
    QString portName;
    QString description;
};

using SerialPortLister = std::function<QList<SerialPortEntry>()>;

// The few operating-system services the window needs, kept behind plain functions
// so that another source of ports can stand in for the system's enumeration.
namespace Platform {

// The serial ports present now, in the order the system gives them.
QList<SerialPortEntry> availableSerialPorts();

// Replaces the port enumeration; an empty lister restores the system's one.
void setSerialPortLister(SerialPortLister lister);

// Blocks the calling thread; no events are processed meanwhile.
void sleepMs(int milliseconds);

} // namespace Platform
