/*
 * Stateless conversions between 16-bit register values, request bytes and typed text; each
 * function works from its arguments alone.
 */
#include "modbusframes.h"

#include <QRegularExpression>

#include <cstring>

namespace ModbusFrames {

float floatFromRegisters(quint16 high, quint16 low)
{
    // Widened before the shift, as a promoted quint16 of 0x8000 or more would overflow a signed
    // int; 0x41C8 and 0x0000 give 0x41C80000, which is 25.0.
    const quint32 bits = (quint32(high) << 16) | quint32(low);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QByteArray writeMultipleRegistersData(int start, const QList<quint16>& values)
{
    const int count = values.size();
    QByteArray data;
    data.reserve(5 + 2 * count);
    data.append(char((start >> 8) & 0xFF));
    data.append(char(start & 0xFF));
    data.append(char((count >> 8) & 0xFF));
    data.append(char(count & 0xFF));
    data.append(char((2 * count) & 0xFF));
    // Start 0x0102 with the single value 10 yields 01 02 00 01 02 00 0A.
    for (quint16 value : values) {
        data.append(char(value >> 8));
        data.append(char(value & 0xFF));
    }
    return data;
}

int valueFromText(const QString& text)
{
    return text.toInt(nullptr, 10);
}

bool registerNumberFromText(const QString& text, int& number)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch())
        return false;
    bool ok = false;
    const int parsed = trimmed.toInt(&ok, 10);
    // Spans signed and unsigned 16-bit values; on failure number keeps its old value.
    if (!ok || parsed < -32768 || parsed > 65535)
        return false;
    number = parsed;
    return true;
}

int serverAddressFromText(const QString& text)
{
    bool ok = false;
    const int address = text.toInt(&ok, 10);
    // A failed parse returns 0, itself an accepted address, so ok must be tested.
    return ok && address >= 0 && address <= 255 ? address : -1;
}

QString hex(int value)
{
    return QString::number(value, 16);
}

} // namespace ModbusFrames
