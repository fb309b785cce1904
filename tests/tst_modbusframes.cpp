/*
 * Checks the plain conversions between text, floats and Modbus registers: the data bytes of a
 * multi-register write, a float joined from two registers, and register values and server
 * addresses typed as text. The cases are data-driven: a slot ending in _data fills a table, and
 * QtTest runs the slot of the same name without the suffix once per row. The slots share no state
 * and need no device or event loop.
 */
#include "mainwindow/modbusframes.h"

#include <QtTest>

#include <cmath>
#include <limits>

class ModbusFramesTest : public QObject
{
    Q_OBJECT

private slots:
    void writeRequestBytes_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<quint16>>("values");
        QTest::addColumn<QByteArray>("expected");
        // Big-endian layout: start address 0009, register count 0001, byte count 02, then the
        // value 0003. The byte count is twice the register count, so the row with two values
        // carries 04.
        QTest::newRow("register 9 = 3") << 9 << QList<quint16>{3} << QByteArray::fromHex("0009000102" "0003");
        QTest::newRow("high start, 0xFFFF") << 0x1234 << QList<quint16>{0xFFFF} << QByteArray::fromHex("1234000102" "ffff");
        QTest::newRow("two values") << 0 << QList<quint16>{7, 0x0102} << QByteArray::fromHex("0000000204" "0007" "0102");
        // The address field holds 16 bits, so 0x10005 keeps its low word and goes out as 0005.
        QTest::newRow("start wider than 16 bits") << 0x10005 << QList<quint16>{1} << QByteArray::fromHex("0005000102" "0001");
    }
    void writeRequestBytes()
    {
        QFETCH(int, start);
        QFETCH(QList<quint16>, values);
        QFETCH(QByteArray, expected);
        QCOMPARE(ModbusFrames::writeMultipleRegistersData(start, values).toHex(), expected.toHex());
    }

    void floatFromRegisterPair_data()
    {
        QTest::addColumn<quint16>("high");
        QTest::addColumn<quint16>("low");
        QTest::addColumn<float>("expected");
        // The high register is the upper half of the IEEE 754 single: 0x3FC0 and 0x0000 join to
        // 0x3FC00000, which is 1.5.
        QTest::newRow("1.5") << quint16(0x3FC0) << quint16(0x0000) << 1.5f;
        QTest::newRow("-2.25") << quint16(0xC010) << quint16(0x0000) << -2.25f;
        QTest::newRow("low word matters") << quint16(0x3F80) << quint16(0x0001) << std::nextafter(1.0f, 2.0f);
        QTest::newRow("zero") << quint16(0) << quint16(0) << 0.0f;
    }
    void floatFromRegisterPair()
    {
        QFETCH(quint16, high);
        QFETCH(quint16, low);
        QFETCH(float, expected);
        QCOMPARE(ModbusFrames::floatFromRegisters(high, low), expected);
    }

    void specialFloats()
    {
        const float negativeZero = ModbusFrames::floatFromRegisters(0x8000, 0x0000);
        // The two zeros compare equal, so the sign bit has to be asked for separately.
        QVERIFY(negativeZero == 0.0f && std::signbit(negativeZero));
        QVERIFY(std::isnan(ModbusFrames::floatFromRegisters(0x7FC0, 0x0000)));
    }

    void registerNumberFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("number");
        QTest::newRow("plain") << "7" << true << 7;
        QTest::newRow("-1, sent as 0xFFFF") << "-1" << true << -1;
        QTest::newRow("65535") << "65535" << true << 65535;
        // A register takes signed and unsigned notation alike, so the accepted range runs from
        // -32768 to 65535.
        QTest::newRow("-32768") << "-32768" << true << -32768;
        QTest::newRow("sign and blanks") << " +12 " << true << 12;
        QTest::newRow("65536") << "65536" << false << 0;
        QTest::newRow("-32769") << "-32769" << false << 0;
        QTest::newRow("70000") << "70000" << false << 0;
        QTest::newRow("not a number") << "abc" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("fraction") << "1.5" << false << 0;
        QTest::newRow("two numbers") << "1 2" << false << 0;
        QTest::newRow("beyond int") << "99999999999" << false << 0;
        QTest::newRow("hex") << "0x10" << false << 0;
    }
    void registerNumberFromText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, number);
        // Rejected rows expect 0 here as well: a failed parse of "1 2" must not leave the 1
        // behind.
        int parsed = 0;
        QCOMPARE(ModbusFrames::registerNumberFromText(text, parsed), valid);
        QCOMPARE(parsed, number);
    }

    void serverAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        // Valid addresses are 0 to 255, which leaves -1 free to mean refused. The address is one
        // byte on the line, where 256 would wrap to 0 and 300 to 300 - 256 = 44.
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("0 broadcasts") << "0" << 0;
        QTest::newRow("247") << "247" << 247;
        QTest::newRow("255") << "255" << 255;
        QTest::newRow("256 would broadcast") << "256" << -1;
        QTest::newRow("300 would reach 44") << "300" << -1;
        QTest::newRow("-1") << "-1" << -1;
        QTest::newRow("letters") << "abc" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("hex") << "0x10" << -1;
    }
    void serverAddress()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(ModbusFrames::serverAddressFromText(text), expected);
    }
};

// No application object is created, as nothing tested here needs one.
QTEST_APPLESS_MAIN(ModbusFramesTest)
#include "tst_modbusframes.moc"
