#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// Register values and request bytes as the device speaks them; no widget involved.
namespace ModbusFrames {

// The IEEE-754 single whose upper 16 bits are high and lower 16 bits are low.
float floatFromRegisters(quint16 high, quint16 low);

// Data bytes of a Write Multiple Registers request (function 0x10): start, quantity,
// byte count, then each value high byte first.
QByteArray writeMultipleRegistersData(int start, const QList<quint16>& values);

// A decimal text as an int (0 when it is no number that fits), as the table cells hold values.
int valueFromText(const QString& text);

// A value typed for a register: a whole decimal number from -32768 to 65535, with an optional
// sign and blanks around it. False for anything else, which no register can hold.
bool registerNumberFromText(const QString& text, int& number);

// A server address typed by the user: a whole number from 0 to 255, or -1.
// The client keeps only the low byte, so anything larger would reach another device.
int serverAddressFromText(const QString& text);

// Lower-case base 16 without leading zeros, as error numbers are shown.
QString hex(int value);

} // namespace ModbusFrames
