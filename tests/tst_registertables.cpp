/*
 * Tests how a register table file, lines of "address=name", becomes the ranges, the names and the
 * two tables of the main window. The first tests feed text straight to the range and name readers
 * of RegisterTable, and compare both with plain whole-line readers on random input. The later ones
 * write files into the application folder, build a MainWindow, which loads the version-15 table
 * while it is constructed, and ask for other tables through checkDeviceVersion(). Since a load can
 * open a message box, the ModalAnswerer has to exist before the window does.
 */
#include "linkrig.h"
#include "mainwindowaccess.h"
#include "modalanswerer.h"
#include "testenv.h"

#include "mainwindow/registertable.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextStream>
#include <QtTest>

#include <climits>

namespace {

// These two names divide the file: the address on the first ends the configuration range, the
// address on the second starts the status range. English tables carry other words, so with these
// names an English text gives neither bound.
const QString ServiceRegister = QStringLiteral("Служебный регистр");
const QString ErrorCode = QStringLiteral("Код ошибки");
// Titles of the two failures a load can report: the file does not exist, or it exists but gives no
// complete ranges.
const QString MissingTitle = QStringLiteral("Внимание - не найдена таблица регистров");
const QString ReadErrorTitle = QStringLiteral("Ошибка чтения таблицы");

// The names a register list holds before its file is read, numbered from 0: placeholders(2) gives
// "Параметр 0" and "Параметр 1". A position that gets no name from the file keeps this text.
QStringList placeholders(int count)
{
    QStringList names;
    for (int k = 0; k < count; ++k)
        names << QStringLiteral("Параметр %1").arg(k);
    return names;
}

QStringList column(const QTableWidget* table, int col)
{
    QStringList texts;
    for (int row = 1; row < table->rowCount(); ++row)
        texts << (table->item(row, col) ? table->item(row, col)->text() : QStringLiteral("<none>"));
    return texts;
}

// Expected content of a value column after a load. A null QString compares equal to an empty one,
// so cells with "" match.
QStringList empties(int count)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << QString();
    return texts;
}

// Consecutive addresses as text: numbers(3, 2) gives "3" and "4".
QStringList numbers(int from, int count)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << QString::number(from + i);
    return texts;
}

// A register layout small enough to read at a glance: registers 0 to 2 configure,
// 3 to 6 report.
const QByteArray SmallTable = "0=Запись\n"
                              "1=Адрес\n"
                              "2=Служебный регистр\n"
                              "3=Код ошибки\n"
                              "4=Состояние\n"
                              "5=Температура\n"
                              "6=Последний\n";

// The longest field the bounded readers keep. Test texts are built from it, as Cut - 1 or Cut + 1
// characters, so they stay on the edge if the constant changes.
const int Cut = RegisterTable::MaxFieldLength;

QByteArray repeated(const char* text, int times)
{
    return QByteArray(text).repeated(times);
}

// Counts UTF-16 units, as QString does, and may split a surrogate pair. The tests that put a pair
// at the bound therefore spell out their expected name instead of calling this.
QString cutName(const QString& name)
{
    return name.left(Cut);
}

// The straightforward readers, a whole line at a time: what the bounded ones must give
// for lines within the bound.
RegisterTable::Ranges rangesByWholeLines(QTextStream& in)
{
    RegisterTable::Ranges ranges;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Comments are recognised after trimming, so an indented "#" counts too. The name reader
        // has no such rule.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // The first "=" splits the line; further ones belong to the name.
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        bool ok = false;
        const int address = line.left(equals).trimmed().toInt(&ok, 10);
        // Covers words, an empty address, base prefixes such as "0x10" and numbers beyond int,
        // which all fail toInt(), as well as numbers outside 0 to MaxAddress. The whole line is
        // dropped, its name included.
        if (!ok || address < 0 || address > RegisterTable::MaxAddress)
            continue;
        const QString name = line.mid(equals + 1).trimmed();
        // Any valid address can raise the end of the status range, whatever its name, so this
        // comes before the names are looked at. The lines need not be sorted.
        ranges.stateEnd = qMax(ranges.stateEnd, address);
        // Plain assignment, not qMax: when a name occurs twice, the later line wins even with a
        // lower address.
        if (name.compare(ServiceRegister, Qt::CaseInsensitive) == 0)
            ranges.cfgEnd = address;
        if (name.compare(ErrorCode, Qt::CaseInsensitive) == 0)
            ranges.stateStart = address;
    }
    return ranges;
}

void namesByWholeLines(QTextStream& in, QStringList& names)
{
    // Line k names position k; the address on the line is not looked at. The list is never
    // resized, so surplus lines are ignored and missing ones leave their placeholders.
    for (int k = 0; k < names.size(); ++k) {
        const QString line = in.readLine();
        // A null line means the end of the text. An empty line is not null: it uses up its
        // position and leaves the placeholder.
        if (line.isNull())
            break;
        const int equals = line.indexOf(QLatin1Char('='));
        // Neither trimmed nor checked for "#", unlike the range reader: "# note=x" names its
        // position "x".
        if (equals >= 0)
            names[k] = cutName(line.mid(equals + 1));
    }
}

// Short lines thick with line ends, now and then a long one, and the two named lines.
QByteArray randomTable(QRandomGenerator& random)
{
    // Single characters that matter to the parsers, a two-byte letter that a piece of input may
    // end inside, and a "\r" that need not be followed by "\n".
    static const QList<QByteArray> pieces = {"a", "Ж", " ", "\t", "=", "#", "\r", "7", "12", "300"};
    QByteArray text;
    while (text.size() < 200000) {
        // Of twelve draws, 0 to 3 each pick a special line and the other eight make a short line
        // of up to 19 pieces, possibly none, which gives empty lines as well.
        switch (random.bounded(12)) {
        case 0:
            text += QByteArray(random.bounded(40000), 'x');
            break;
        case 1:
            // Blanks around the address and after the name check the trimming. The next case does
            // the same with a leading tab.
            text += QByteArray::number(random.bounded(50)) + " = " + ServiceRegister.toUtf8() + "  ";
            break;
        case 2:
            text += "\t" + QByteArray::number(random.bounded(50)) + "=" + ErrorCode.toUtf8();
            break;
        case 3:
            // Up to 599 letters, so that the name can fall on either side of a bound in that
            // range.
            text += QByteArray::number(random.bounded(50)) + "=" + QByteArray(random.bounded(600), 'y');
            break;
        default:
            for (int i = random.bounded(20); i > 0; --i)
                text += pieces.at(random.bounded(pieces.size()));
            break;
        }
        // Added after every case, so the text ends with a line end. About one in three is a bare
        // "\n", the others are "\r\n".
        text += random.bounded(3) == 0 ? "\n" : "\r\n";
    }
    return text;
}

} // namespace

using Ranges = MainWindowTestAccess::Ranges;
// Lets Ranges travel through QVariant, which addColumn<Ranges>() and QFETCH(Ranges, ...) need.
// This is the window's type with seven fields, starts, ends and counts; RegisterTable::Ranges is
// another one, holding what the range reader found.
Q_DECLARE_METATYPE(Ranges)

bool operator==(const Ranges& a, const Ranges& b)
{
    // QCOMPARE needs this operator. The counts are compared on their own as well as the bounds, so
    // a count that no longer follows from its bounds shows up.
    return a.cfgStart == b.cfgStart && a.cfgEnd == b.cfgEnd && a.stateStart == b.stateStart
        && a.stateEnd == b.stateEnd && a.cfgCount == b.cfgCount && a.stateCount == b.stateCount
        && a.totalCount == b.totalCount;
}

namespace QTest {
// Gives QCOMPARE readable values to print on a mismatch. QTest frees the returned text with
// delete[], hence qstrdup() and not a pointer into a temporary.
template <>
char* toString(const Ranges& r)
{
    return qstrdup(QStringLiteral("cfg %1..%2 (%3), state %4..%5 (%6), total %7")
                       .arg(r.cfgStart).arg(r.cfgEnd).arg(r.cfgCount)
                       .arg(r.stateStart).arg(r.stateEnd).arg(r.stateCount).arg(r.totalCount)
                       .toUtf8().constData());
}
} // namespace QTest

// Each private slot is a test, and a slot with the suffix _data fills the rows its test runs
// through. The static helpers are not slots, so QTest does not run them. A failed check inside a
// helper returns from the helper alone: the failure is recorded and the calling test goes on.
class RegisterTablesTest : public QObject
{
    Q_OBJECT

private:
    // Whatever a load did, the rows of both tables must stay inside the stored ranges, so that
    // the value writes by row and the write procedure's reads of column 2 and 3 find their cells.
    static void verifyTablesMatchRanges(MainWindow& w)
    {
        MainWindowTestAccess access(w);
        const Ranges r = access.ranges();
        QTableWidget* cfg = access.form()->tableCfg;
        QTableWidget* status = access.form()->tableStatus;
        QCOMPARE(cfg->columnCount(), 4);
        QCOMPARE(status->columnCount(), 3);
        // Row 0 holds the captions, then comes one row per configuration register, so register
        // cfgStart + n stands in row n + 1.
        QCOMPARE(cfg->rowCount(), 1 + r.cfgCount);
        QVERIFY(status->rowCount() >= 1);
        // An upper bound, not an equality, since one row can stand for a float of two registers
        // and rows can stop early. Version 15 has 26 status registers in 14 rows, well within 27.
        QVERIFY(status->rowCount() <= 1 + r.stateCount);
        // Starts at the caption row: every cell needs an item, because code that calls item() gets
        // a null pointer for a cell without one.
        for (int row = 0; row < cfg->rowCount(); ++row) {
            for (int col = 0; col < 4; ++col)
                QVERIFY2(cfg->item(row, col), qPrintable(QStringLiteral("tableCfg %1,%2").arg(row).arg(col)));
        }
        for (int row = 0; row < status->rowCount(); ++row) {
            for (int col = 0; col < 3; ++col)
                QVERIFY2(status->item(row, col), qPrintable(QStringLiteral("tableStatus %1,%2").arg(row).arg(col)));
        }
        QCOMPARE(access.registerNames().size(), r.totalCount);
    }

    // Leaves traces of use in the tables, as a read reply and the user would.
    static void markTables(MainWindow& w)
    {
        // Needs at least four configuration rows and two status rows. The smallest table it is
        // used on has three configuration registers, so row 3 is its last.
        MainWindowForm* f = MainWindowTestAccess(w).form();
        f->tableCfg->item(3, 2)->setText(QStringLiteral("42"));
        f->tableCfg->item(3, 3)->setCheckState(Qt::Checked);
        f->tableCfg->item(2, 3)->setBackground(Qt::green);
        f->tableStatus->item(1, 2)->setText(QStringLiteral("7"));
    }

    // Checks exactly the four marks that markTables() sets; change the two together.
    static void verifyMarksKept(MainWindow& w)
    {
        MainWindowForm* f = MainWindowTestAccess(w).form();
        QCOMPARE(f->tableCfg->item(3, 2)->text(), QStringLiteral("42"));
        QCOMPARE(f->tableCfg->item(3, 3)->checkState(), Qt::Checked);
        QCOMPARE(f->tableCfg->item(2, 3)->background().color(), QColor(Qt::green));
        QCOMPARE(f->tableStatus->item(1, 2)->text(), QStringLiteral("7"));
    }

    // A load that stopped at its warning left the version-15 tables, with their marks, as they were.
    static void verifyNothingChanged(MainWindow& w, const Ranges& before, const QStringList& namesBefore)
    {
        MainWindowTestAccess access(w);
        // Ranges first, then names, then the tables: a load that stops halfway could alter one and
        // leave the others. 15 rows are the caption and the 14 rows the version-15 file gives each
        // table.
        QCOMPARE(access.ranges(), before);
        QCOMPARE(access.registerNames(), namesBefore);
        QCOMPARE(access.form()->tableCfg->rowCount(), 15);
        QCOMPARE(access.form()->tableStatus->rowCount(), 15);
        verifyMarksKept(w);
        verifyTablesMatchRanges(w);
    }

private slots:
    // QTest calls init() before every data row, not once per test, so each row has to install its
    // own files again. A _data function runs ahead of the init() calls of its rows.
    void init() { TestEnv::resetAppDir(); }
    void cleanupTestCase() { TestEnv::resetAppDir(); }

    // Some versions share a file: 1 to 10 are sampled at 1, 5 and 10 and use file 10, 12 to 14 use
    // 12, and 10014 uses 10013. The remaining rows, zero and negatives included, expect their own
    // number in the path.
    void tableKeyOfVersion_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("path");

        QTest::newRow("0") << 0 << "ru" << "Tables/table_ru_0.rgt";
        QTest::newRow("1") << 1 << "ru" << "Tables/table_ru_10.rgt";
        QTest::newRow("5") << 5 << "ru" << "Tables/table_ru_10.rgt";
        QTest::newRow("10") << 10 << "ru" << "Tables/table_ru_10.rgt";
        QTest::newRow("11") << 11 << "ru" << "Tables/table_ru_11.rgt";
        QTest::newRow("12") << 12 << "ru" << "Tables/table_ru_12.rgt";
        QTest::newRow("13") << 13 << "ru" << "Tables/table_ru_12.rgt";
        QTest::newRow("14") << 14 << "ru" << "Tables/table_ru_12.rgt";
        QTest::newRow("15") << 15 << "ru" << "Tables/table_ru_15.rgt";
        QTest::newRow("16") << 16 << "ru" << "Tables/table_ru_16.rgt";
        QTest::newRow("10012") << 10012 << "ru" << "Tables/table_ru_10012.rgt";
        QTest::newRow("10013") << 10013 << "ru" << "Tables/table_ru_10013.rgt";
        QTest::newRow("10014") << 10014 << "ru" << "Tables/table_ru_10013.rgt";
        QTest::newRow("10015") << 10015 << "ru" << "Tables/table_ru_10015.rgt";
        // Negative versions are not folded into the groups: -10013 keeps its number although 10013
        // begins a group.
        QTest::newRow("-1") << -1 << "ru" << "Tables/table_ru_-1.rgt";
        QTest::newRow("-3") << -3 << "ru" << "Tables/table_ru_-3.rgt";
        QTest::newRow("-10013") << -10013 << "ru" << "Tables/table_ru_-10013.rgt";
        // The ends of int must come through as plain decimal text, with no arithmetic that would
        // overflow.
        QTest::newRow("INT_MAX") << INT_MAX << "ru" << "Tables/table_ru_2147483647.rgt";
        QTest::newRow("INT_MIN") << INT_MIN << "ru" << "Tables/table_ru_-2147483648.rgt";
        // The language changes the file name but not the grouping: 13 goes to file 12 here too.
        QTest::newRow("en 15") << 15 << "en" << "Tables/table_en_15.rgt";
        QTest::newRow("en 13") << 13 << "en" << "Tables/table_en_12.rgt";
    }

    void tableKeyOfVersion()
    {
        QFETCH(int, version);
        QFETCH(QString, language);
        QFETCH(QString, path);
        QCOMPARE(RegisterTable::relativePath(version, language), path);
    }

    // The three numbers are the expected cfgEnd, stateStart and stateEnd; -1 means the text gave
    // no such bound.
    void rangeReader_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("cfgEnd");
        QTest::addColumn<int>("stateStart");
        QTest::addColumn<int>("stateEnd");

        QTest::newRow("plain") << SmallTable << 2 << 3 << 6;
        QTest::newRow("CR LF") << QByteArray(SmallTable).replace("\n", "\r\n") << 2 << 3 << 6;
        // The last line counts without a line end, and one line can supply both bounds: address 2
        // carries the error code and is the highest.
        QTest::newRow("no end of the last line") << QByteArray("1=Служебный регистр\n2=Код ошибки") << 1 << 2 << 2;
        QTest::newRow("comment with =") << QByteArray("# 99=Служебный регистр\n1=Служебный регистр\n2=Код ошибки\n")
                                        << 1 << 2 << 2;
        QTest::newRow("indented comment") << QByteArray("   #50=Код ошибки\n1=Служебный регистр\n2=Код ошибки\n")
                                          << 1 << 2 << 2;
        QTest::newRow("empty and blank lines") << QByteArray("\n   \n1=Служебный регистр\n\t\n2=Код ошибки\n\n")
                                               << 1 << 2 << 2;
        QTest::newRow("blanks around both parts") << QByteArray("  1 =   Служебный регистр  \n\t2\t=\tКод ошибки\t\n")
                                                  << 1 << 2 << 2;
        // Split at the first "=", the names are "Код ошибки=x" and "=Код ошибки". Neither equals
        // the error code, so stateStart stays -1, but both addresses count and stateEnd becomes 3.
        QTest::newRow("two equals signs") << QByteArray("1=Служебный регистр\n2=Код ошибки=x\n3==Код ошибки\n")
                                          << 1 << -1 << 3;
        QTest::newRow("no equals sign") << QByteArray("1=Служебный регистр\n2 Код ошибки\n3=Код ошибки\n")
                                        << 1 << 3 << 3;
        // Addresses are decimal. "0x10" and "0x20" are no numbers in base 10, so these lines add
        // neither a name nor an address and stateEnd stays at 1.
        QTest::newRow("hex address") << QByteArray("1=Служебный регистр\n0x10=Код ошибки\n0x20=x\n")
                                     << 1 << -1 << 1;
        // A word, a number with letters behind it and an empty address are all refused; taking the
        // leading digits of "12abc" would make stateEnd 12.
        QTest::newRow("word address") << QByteArray("1=Служебный регистр\nten=Код ошибки\n12abc=x\n=y\n")
                                      << 1 << -1 << 1;
        // The highest accepted address, and in the next row the first refused one, which leaves
        // stateEnd at 2.
        QTest::newRow("address 65535") << QByteArray("1=Служебный регистр\n2=Код ошибки\n65535=x\n")
                                       << 1 << 2 << 65535;
        QTest::newRow("address 65536") << QByteArray("1=Служебный регистр\n2=Код ошибки\n65536=x\n")
                                       << 1 << 2 << 2;
        QTest::newRow("address beyond int") << QByteArray("1=Служебный регистр\n2=Код ошибки\n99999999999=x\n")
                                            << 1 << 2 << 2;
        // "-1" is a number, so the range check has to refuse it, not the conversion. The -5 line
        // would otherwise replace stateStart, being the later error code.
        QTest::newRow("negative address") << QByteArray("-1=Служебный регистр\n2=Код ошибки\n-5=Код ошибки\n")
                                          << -1 << 2 << 2;
        // The later line gives cfgEnd 3 although 7 is higher: the last match counts, not the
        // greatest address.
        QTest::newRow("service register twice, later wins")
            << QByteArray("7=Служебный регистр\n3=Служебный регистр\n8=Код ошибки\n") << 3 << 8 << 8;
        QTest::newRow("error code twice, later wins")
            << QByteArray("1=Служебный регистр\n2=Код ошибки\n5=Код ошибки\n") << 1 << 5 << 5;
        // Case is ignored for Cyrillic letters as well, which a comparison of bytes or of ASCII
        // letters would not do.
        QTest::newRow("capitals") << QByteArray("1=СЛУЖЕБНЫЙ РЕГИСТР\n2=код ОШИБКИ\n") << 1 << 2 << 2;
        QTest::newRow("longer names do not match")
            << QByteArray("1=Служебный регистр 2\n2=Код ошибки датчика\n") << -1 << -1 << 2;
        // The highest address stands on the first line, so stateEnd must be a maximum and not the
        // address read last.
        QTest::newRow("highest address anywhere") << QByteArray("40=x\n1=Служебный регистр\n2=Код ошибки\n")
                                                  << 1 << 2 << 40;
        QTest::newRow("service register missing") << QByteArray("0=a\n1=Код ошибки\n2=b\n") << -1 << 1 << 2;
        QTest::newRow("error code missing") << QByteArray("0=a\n1=Служебный регистр\n2=b\n") << 1 << -1 << 2;
        QTest::newRow("English names") << QByteArray("1=Service register\n2=Error code\n") << -1 << -1 << 2;
        QTest::newRow("comments only") << QByteArray("# 1=Служебный регистр\n# 2=Код ошибки\n") << -1 << -1 << -1;
        QTest::newRow("empty") << QByteArray() << -1 << -1 << -1;

        // Cutting a name must not drop its line: address 40 still sets stateEnd.
        QTest::newRow("a long name still counts its address")
            << ("1=Служебный регистр\n2=Код ошибки\n40=" + repeated("x", 100000) + "\n") << 1 << 2 << 40;
        // Blanks around a field must not use up its bound, or the address and the name behind them
        // would be lost.
        QTest::newRow("blanks beyond the bound around both parts")
            << (repeated(" ", 1000) + "1" + repeated("\t", 1000) + "=" + repeated(" ", 1000) + "Служебный регистр"
                + repeated(" ", 1000) + "\n2=Код ошибки\n")
            << 1 << 2 << 2;
        // The name is compared as a whole. A reader that judged by the beginning it had kept could
        // take this line for the service register and set cfgEnd to 1.
        QTest::newRow("a long name beginning with the name does not match")
            << ("1=Служебный регистр" + repeated("x", 300) + "\n2=Код ошибки\n") << -1 << 2 << 2;
        // Here the bounded reader differs from the whole-line one: Cut zeros and a 9 make Cut + 1
        // digits, which as a number would be 9. The line is refused and stateEnd stays at 2.
        QTest::newRow("an address longer than the bound") << ("1=Служебный регистр\n2=Код ошибки\n"
                                                              + repeated("0", Cut) + "9=x\n")
                                                          << 1 << 2 << 2;
        // The "#" has to rule out the line to its very end. If a later piece were taken as a new
        // line, "9=Код ошибки" would give stateStart 9.
        QTest::newRow("a long comment") << ("#" + repeated("9=Код ошибки", 10000) + "\n1=Служебный регистр\n2=Код ошибки\n")
                                        << 1 << 2 << 2;
    }

    void rangeReader()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, cfgEnd);
        QFETCH(int, stateStart);
        QFETCH(int, stateEnd);

        // QBuffer works on the array itself and does not copy it, so text has to outlive the
        // buffer and the stream.
        QBuffer buffer(&text);
        QVERIFY(buffer.open(QIODevice::ReadOnly | QIODevice::Text));
        QTextStream in(&buffer);
        // The literals are UTF-8 bytes; without a set codec a Qt 5 stream decodes by the locale,
        // and the Cyrillic names might not match.
        in.setCodec("UTF-8");
        const RegisterTable::Ranges found = RegisterTable::inferRanges(in, ServiceRegister, ErrorCode);
        QCOMPARE(found.cfgEnd, cfgEnd);
        QCOMPARE(found.stateStart, stateStart);
        QCOMPARE(found.stateEnd, stateEnd);
        // All three bounds are needed. The condition repeats the expected values, so every row,
        // found or not, also tests complete().
        QCOMPARE(found.complete(), cfgEnd >= 0 && stateStart >= 0 && stateEnd >= 0);
    }

    // Names go by line position: the line at index k names position k. The expected lists use p[k]
    // where a line leaves its placeholder alone.
    void nameReader_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("names");

        const QStringList p = placeholders(4);
        QTest::newRow("plain") << QByteArray("0=a\n1=b\n2=c\n3=d\n") << 4 << QStringList{"a", "b", "c", "d"};
        // The name reader does not skip comments: the "#" line holds position 1, and since it
        // contains "=", the text behind that becomes the name.
        QTest::newRow("comment with =") << QByteArray("0=a\n# note=комментарий\n2=c\n3=d\n") << 4
                                        << QStringList{"a", "комментарий", "c", "d"};
        QTest::newRow("comment without =") << QByteArray("0=a\n# note\n2=c\n3=d\n") << 4
                                           << QStringList{"a", p[1], "c", "d"};
        // An empty line holds its position too. Skipping it would move "c" to position 1 and shift
        // every later name by one register.
        QTest::newRow("empty line keeps its placeholder") << QByteArray("0=a\n\n2=c\n3=d\n") << 4
                                                          << QStringList{"a", p[1], "c", "d"};
        // Blanks around a name survive here, while the range reader trims them before it compares.
        QTest::newRow("blanks kept") << QByteArray(" 0 =  a  \n1=\tb\n") << 2 << QStringList{"  a  ", "\tb"};
        QTest::newRow("two equals signs") << QByteArray("0=a=b\n1==b\n") << 2 << QStringList{"a=b", "=b"};
        QTest::newRow("address ignored") << QByteArray("x=a\n0x10=b\n99999=c\n") << 3 << QStringList{"a", "b", "c"};
        // An empty name is still a name and replaces the placeholder; a line without "=" does not.
        QTest::newRow("nothing after =") << QByteArray("0=\n1=b\n") << 2 << QStringList{"", "b"};
        QTest::newRow("fewer lines") << QByteArray("0=a\n1=b\n") << 4 << QStringList{"a", "b", p[2], p[3]};
        // The length of the list passed in limits the reading, so "c" to "e" are left out and the
        // list does not grow.
        QTest::newRow("more lines") << QByteArray("0=a\n1=b\n2=c\n3=d\n4=e\n") << 2 << QStringList{"a", "b"};
        // No "\r" may stay at the end of a name, yet the blank before it in "b " must. The empty
        // "\r\n" line keeps its placeholder.
        QTest::newRow("CR LF") << QByteArray("0=a\r\n1=b \r\n\r\n3=d\r\n") << 4 << QStringList{"a", "b ", p[2], "d"};
        QTest::newRow("UTF-8") << QByteArray("0=Виброускорение, м/с²\n") << 1 << QStringList{"Виброускорение, м/с²"};
        QTest::newRow("empty") << QByteArray() << 2 << placeholders(2);

        // Each of these letters takes two bytes in UTF-8, which shows that the bound counts
        // characters and not bytes.
        const QString longName = QString(300, QChar(0x0416));
        QTest::newRow("long name cut") << ("0=" + longName.toUtf8() + "\n1=b\n") << 2
                                       << QStringList{cutName(longName), "b"};
        QTest::newRow("name of exactly the bound") << ("0=" + repeated("n", Cut) + "\n") << 1
                                                   << QStringList{QString(Cut, QLatin1Char('n'))};
        // The emoji is one character in two UTF-16 units: Cut - 2 letters and the pair fill the
        // bound exactly, and "b" is cut off. The literal is split before "b" because a hex escape
        // would otherwise take that letter as one more digit.
        QTest::newRow("pair at the cut stays whole")
            << ("0=" + repeated("a", Cut - 2) + "\xF0\x9F\x98\x80" "b\n") << 1
            << QStringList{QString(Cut - 2, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80")};
        // With Cut - 1 letters just one half of the pair would fit. It is dropped whole, leaving a
        // name one unit shorter than the bound and no lone surrogate.
        QTest::newRow("pair across the cut goes") << ("0=" + repeated("a", Cut - 1) + "\xF0\x9F\x98\x80" "b\n") << 1
                                                  << QStringList{QString(Cut - 1, QLatin1Char('a'))};
        // The part before "=" is not stored, but the search for "=" has to go on through all of
        // it, far beyond the bound.
        QTest::newRow("= far into a long line") << (repeated("x", 100000) + "=a\n1=b\n") << 2
                                                << QStringList{"a", "b"};
        // The rest of a long line must be read away before the next position begins. Otherwise its
        // pieces would count as lines and "b" would land further down.
        QTest::newRow("long line without = is one position") << (repeated("x", 100000) + "\n1=b\n") << 2
                                                             << QStringList{p[0], "b"};
        // The first "=" splits the line, so the name is the 99999 that follow, cut to the bound.
        QTest::newRow("long comment is one position") << ("# " + repeated("=", 100000) + "\n1=b\n") << 2
                                                      << QStringList{QString(Cut, QLatin1Char('=')), "b"};
    }

    void nameReader()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, count);
        QFETCH(QStringList, names);

        QBuffer buffer(&text);
        QVERIFY(buffer.open(QIODevice::ReadOnly | QIODevice::Text));
        QTextStream in(&buffer);
        QStringList read = placeholders(count);
        // Fills the list in place. Starting from placeholders makes an untouched position visible
        // in the comparison.
        RegisterTable::readNames(in, read);
        QCOMPARE(read, names);
    }

    // Both readers take the stream in pieces; wherever a piece ends, within a line, between the
    // "\r" and "\n" of a line end or inside a character, they give what whole lines give.
    void readersMatchWholeLineReading()
    {
        // A fixed seed gives the same texts on every run, so a failing round can be repeated.
        QRandomGenerator random(8);
        for (int round = 0; round < 12; ++round) {
            QByteArray text = randomTable(random);
            QBuffer buffer(&text);
            // Opened without the Text flag, so that "\r\n" reaches the stream as it is; with the
            // flag the device would turn it into "\n" first.
            QVERIFY(buffer.open(QIODevice::ReadOnly));
            QTextStream in(&buffer);
            in.setCodec("UTF-8");
            const RegisterTable::Ranges found = RegisterTable::inferRanges(in, ServiceRegister, ErrorCode);
            // seek() also drops what the stream has buffered, so one stream with its codec serves
            // all four readings, each from the first byte.
            in.seek(0);
            const RegisterTable::Ranges expected = rangesByWholeLines(in);
            QCOMPARE(found.cfgEnd, expected.cfgEnd);
            QCOMPARE(found.stateStart, expected.stateStart);
            QCOMPARE(found.stateEnd, expected.stateEnd);

            const int lines = int(text.count('\n'));
            // One more name than there are lines: the text ends with a line end, so the last
            // placeholder must survive, which shows that neither reader finds a line after the
            // end.
            QStringList names = placeholders(lines + 1);
            QStringList expectedNames = names;
            in.seek(0);
            RegisterTable::readNames(in, names);
            in.seek(0);
            namesByWholeLines(in, expectedNames);
            QCOMPARE(names, expectedNames);
        }
    }

    // A file with one name of megabytes: it loads, the name is shown cut, and the link polls on.
    void aVeryLongNameLoadsCut_data()
    {
        QTest::addColumn<int>("length");
        // Lengths in bytes: 1 << 20 is 1048576.
        QTest::newRow("1 MB") << (1 << 20);
        QTest::newRow("20 MB") << (20 << 20);
    }
    // Puts the long name into one line of each range of an otherwise unchanged version-15 file,
    // checks the list and both tables, then connects and waits for replies to see that the window
    // goes on working.
    void aVeryLongNameLoadsCut()
    {
        QFETCH(int, length);
        TestEnv::installAllTables();
        QFile shipped(TestEnv::appPath(QStringLiteral("Tables/table_ru_15.rgt")));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        // Splitting at the line ends makes the list index equal to the line position by which
        // names are assigned.
        QList<QByteArray> lines = shipped.readAll().split('\n');
        shipped.close();
        // Line 16 names status row 3, the first float, and the configuration line 5 row 6.
        QVERIFY(lines.at(16).startsWith("17="));
        const QByteArray longName = "Ж" + QByteArray(length, 'x');
        lines[16] = "17=" + longName;
        lines[5] = "5=" + longName;
        TestEnv::writeTable(QStringLiteral("table_ru_15.rgt"), lines.join('\n'));

        LinkRig rig;
        QVERIFY(rig.start());
        MainWindowTestAccess access = rig.access();
        // The same ranges as with the unchanged file: a long name costs neither its own address
        // nor those of the lines after it.
        QCOMPARE(access.ranges(), (Ranges{0, 13, 14, 39, 14, 26, 40}));
        // Enough bytes for the expected name without decoding megabytes: the first letter takes
        // two bytes, so Cut + 1 bytes hold exactly Cut characters.
        const QString shown = cutName(QString::fromUtf8(longName.left(Cut + 1)));
        QCOMPARE(access.registerNames().at(16), shown);
        // The next line keeps its own name, so nothing of the long one has run over into position
        // 17.
        QCOMPARE(access.registerNames().at(17), QStringLiteral("СКЗ виброускорения Y, м/с2"));
        QCOMPARE(rig.form()->tableStatus->item(3, 1)->text(), shown);
        QCOMPARE(rig.form()->tableCfg->item(6, 1)->text(), shown);

        rig.window->show();
        rig.form()->tabWidget->setCurrentWidget(rig.form()->tab_data);
        rig.form()->spinBoxStatusTime->setValue(20);
        rig.clickConnect();
        QVERIFY(rig.connected());
        QTRY_VERIFY_WITH_TIMEOUT(rig.access().replyCount() >= 10, 10000);
        QVERIFY(!rig.statusValue(3).isEmpty());
    }

    void shippedTablesAgreeWithTheirLayout_data()
    {
        QTest::addColumn<QString>("fileName");
        // Installed here as well as in the test, because the rows are made from the folder's
        // listing before init() has run for any of them.
        TestEnv::installAllTables();
        const QStringList files = QDir(TestEnv::appPath(QStringLiteral("Tables"))).entryList({QStringLiteral("*.rgt")});
        // Guards against an empty or short listing, with which the test would check few files or
        // none.
        QVERIFY(files.size() >= 10);
        for (const QString& file : files)
            QTest::newRow(qPrintable(file)) << file;
    }

    // Both readers must agree: configuration lines in address order from 0, the error code on
    // its own line number, then one status row a line (two single registers, then float pairs
    // named by their second register) up to the highest address.
    void shippedTablesAgreeWithTheirLayout()
    {
        QFETCH(QString, fileName);
        TestEnv::installAllTables();
        const bool english = fileName.startsWith(QLatin1String("table_en_"));
        QFile file(TestEnv::appPath(QStringLiteral("Tables/") + fileName));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QTextStream in(&file);
        in.setCodec("UTF-8");
        // The two names to look for depend on the language of the file; with the wrong pair the
        // ranges would stay incomplete.
        const RegisterTable::Ranges r =
            english ? RegisterTable::inferRanges(in, QStringLiteral("Service register"), QStringLiteral("Error code"))
                    : RegisterTable::inferRanges(in, ServiceRegister, ErrorCode);
        QVERIFY(r.complete());
        // No register lies between the ranges. With a gap, positions in the name list and
        // addresses would drift apart, as gapBetweenRanges shows.
        QCOMPARE(r.stateStart, r.cfgEnd + 1);

        in.seek(0);
        const QStringList lines = in.readAll().split(QLatin1Char('\n'));
        // The text before the first "=". value() gives an empty string for a line beyond the end,
        // so a short file fails the comparison instead of breaking an index.
        auto addressOf = [&](int line) { return lines.value(line).section(QLatin1Char('='), 0, 0).trimmed(); };
        // Up to and including the error code, line k must carry address k, since one reader goes
        // by address and the other by position.
        for (int k = 0; k <= r.stateStart; ++k)
            QCOMPARE(addressOf(k), QString::number(k));
        int rows = 0;
        // Counts the unbroken run of status lines; the first line without "=" or the end of the
        // file stops it.
        while (r.stateStart + rows < lines.size() && lines.at(r.stateStart + rows).contains(QLatin1Char('=')))
            ++rows;
        QVERIFY(rows >= 2);
        QCOMPARE(addressOf(r.stateStart + 1), QString::number(r.stateStart + 1));
        for (int pair = 0; pair < rows - 2; ++pair)
            QCOMPARE(addressOf(r.stateStart + 2 + pair), QString::number(r.stateStart + 3 + 2 * pair));
        // Two single registers, then two per pair: for 14 rows from address 14 this gives 14 + 1 +
        // 2 * 12 = 39.
        QCOMPARE(r.stateEnd, r.stateStart + 1 + 2 * (rows - 2));
        // After the run just blank lines and comments may follow; an address there could raise
        // stateEnd beyond the rows.
        for (int line = r.stateStart + rows; line < lines.size(); ++line)
            QVERIFY(lines.at(line).trimmed().isEmpty() || lines.at(line).trimmed().startsWith(QLatin1Char('#')));
    }

    void shippedTableFillsBothTables_data()
    {
        QTest::addColumn<bool>("crlf");
        QTest::newRow("LF") << false;
        QTest::newRow("CR LF") << true;
    }

    // Rewriting the line ends must change nothing: both rows expect the same ranges, names and
    // cells.
    void shippedTableFillsBothTables()
    {
        QFETCH(bool, crlf);
        TestEnv::installTable(QStringLiteral("table_ru_15.rgt"));
        if (crlf) {
            QFile shipped(TestEnv::appPath(QStringLiteral("Tables/table_ru_15.rgt")));
            QVERIFY(shipped.open(QIODevice::ReadOnly));
            QByteArray content = shipped.readAll();
            shipped.close();
            // The replacement below assumes bare "\n" ends; an existing "\r\n" would become
            // "\r\r\n".
            QVERIFY(!content.contains('\r'));
            TestEnv::writeTable(QStringLiteral("table_ru_15.rgt"), content.replace("\n", "\r\n"));
        }

        ModalAnswerer answerer;
        MainWindow w;
        MainWindowTestAccess access(w);
        QCOMPARE(answerer.messages().size(), 0);
        // In order: cfgStart, cfgEnd, stateStart, stateEnd, cfgCount, stateCount, totalCount. Here
        // 0 to 13 are 14 registers and 14 to 39 are 26, together 40.
        QCOMPARE(access.ranges(), (Ranges{0, 13, 14, 39, 14, 26, 40}));
        verifyTablesMatchRanges(w);

        const QStringList names = access.registerNames();
        QCOMPARE(names.at(0), QStringLiteral("Регистр разрешения записи"));
        QCOMPARE(names.at(13), ServiceRegister);
        QCOMPARE(names.at(14), ErrorCode);
        QCOMPARE(names.at(27), QStringLiteral("СКЗ виброперемещения M, мкм"));
        // There are 40 positions, but the named lines end at 27. From 28 on the placeholders
        // remain, and the first of them ends the status rows.
        QCOMPARE(names.at(28), QStringLiteral("Параметр 28"));
        QCOMPARE(names.at(39), QStringLiteral("Параметр 39"));

        QTableWidget* cfg = access.form()->tableCfg;
        QCOMPARE(cfg->rowCount(), 15);
        QCOMPARE(column(cfg, 0), numbers(0, 14));
        QCOMPARE(column(cfg, 1), names.mid(0, 14));
        QCOMPARE(column(cfg, 2), empties(14));

        QTableWidget* status = access.form()->tableStatus;
        QCOMPARE(status->rowCount(), 15);
        QCOMPARE(column(status, 0).join(QLatin1Char(' ')), QStringLiteral("14 15 16 18 20 22 24 26 28 30 32 34 36 38"));
        // Names follow the line position and not the shown address: the row with address 18 takes
        // name 17.
        QCOMPARE(column(status, 1), names.mid(14, 14));
        QCOMPARE(status->item(3, 1)->text(), QStringLiteral("СКЗ виброускорения X, м/с2"));
        QCOMPARE(column(status, 2), empties(14));
    }

    // Pins the flags, alignment, check boxes and column widths that a load gives the cells.
    void cellsOfTheShippedTable()
    {
        TestEnv::installTable(QStringLiteral("table_ru_15.rgt"));
        ModalAnswerer answerer;
        MainWindow w;
        MainWindowTestAccess access(w);
        QTableWidget* cfg = access.form()->tableCfg;
        QTableWidget* status = access.form()->tableStatus;

        const Qt::ItemFlags locked = Qt::ItemIsSelectable | Qt::ItemIsEditable;
        // The flags of a fresh item, which include editing and selecting: the value column of the
        // configuration table keeps them, while the other cells lose both.
        const Qt::ItemFlags defaults = QTableWidgetItem().flags();
        QCOMPARE(cfg->item(0, 0)->text(), QStringLiteral("Адрес"));
        QCOMPARE(cfg->item(0, 1)->text(), QStringLiteral("Обозначение"));
        QCOMPARE(cfg->item(0, 2)->text(), QStringLiteral("Значение"));
        QCOMPARE(cfg->item(0, 3)->text(), QStringLiteral("Выбор"));
        QCOMPARE(status->item(0, 0)->text(), QStringLiteral("Адрес"));
        QCOMPARE(status->item(0, 1)->text(), QStringLiteral("Обозначение"));
        QCOMPARE(status->item(0, 2)->text(), QStringLiteral("Значение"));
        for (QTableWidget* table : {cfg, status}) {
            for (int col = 0; col < table->columnCount(); ++col) {
                QTableWidgetItem* title = table->item(0, col);
                QCOMPARE(title->flags() & locked, Qt::ItemFlags());
                // An invalid QVariant means the role was never set, which is different from a role
                // set to its default.
                QVERIFY(!title->data(Qt::TextAlignmentRole).isValid());
                QVERIFY(!title->data(Qt::CheckStateRole).isValid());
            }
        }

        for (int row = 1; row < cfg->rowCount(); ++row) {
            for (int col : {0, 1, 3}) {
                const Qt::ItemFlags flags = cfg->item(row, col)->flags();
                QCOMPARE(flags & locked, Qt::ItemFlags());
                QVERIFY(flags & Qt::ItemIsEnabled);
            }
            QCOMPARE(cfg->item(row, 2)->flags(), defaults);
            for (int col : {0, 1, 2})
                QCOMPARE(cfg->item(row, col)->data(Qt::TextAlignmentRole), QVariant(int(Qt::AlignLeft)));
            QTableWidgetItem* check = cfg->item(row, 3);
            QVERIFY(check->flags() & Qt::ItemIsUserCheckable);
            // Row 1 is register 0. Its cell may carry the checkable flag, but a view draws no box
            // until a check state is stored, so it is the missing state that hides the box.
            if (row == 1)
                QVERIFY2(!check->data(Qt::CheckStateRole).isValid(), "register 0 shows no check box");
            else
                QCOMPARE(check->data(Qt::CheckStateRole), QVariant(int(Qt::Unchecked)));
        }
        for (int row = 1; row < status->rowCount(); ++row) {
            for (int col = 0; col < 3; ++col) {
                QTableWidgetItem* cell = status->item(row, col);
                QCOMPARE(cell->flags() & locked, Qt::ItemFlags());
                QVERIFY(cell->flags() & Qt::ItemIsEnabled);
                QCOMPARE(cell->data(Qt::TextAlignmentRole), QVariant(int(Qt::AlignLeft)));
                QVERIFY(!cell->data(Qt::CheckStateRole).isValid());
            }
        }

        // The name column takes the width that the three fixed ones leave.
        QHeaderView* cfgHeader = cfg->horizontalHeader();
        QCOMPARE(cfgHeader->sectionResizeMode(0), QHeaderView::Fixed);
        QCOMPARE(cfgHeader->sectionResizeMode(1), QHeaderView::Stretch);
        QCOMPARE(cfgHeader->sectionResizeMode(2), QHeaderView::Fixed);
        QCOMPARE(cfgHeader->sectionResizeMode(3), QHeaderView::Fixed);
        QCOMPARE(cfg->columnWidth(0), 80);
        QCOMPARE(cfg->columnWidth(2), 160);
        QCOMPARE(cfg->columnWidth(3), 80);
        QHeaderView* statusHeader = status->horizontalHeader();
        QCOMPARE(statusHeader->sectionResizeMode(0), QHeaderView::Fixed);
        QCOMPARE(status->columnWidth(0), 80);
    }

    // An empty array means no second load: the window is measured with the table it started with.
    void statusColumnsAreSizedToTheirContents_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::newRow("shipped table") << QByteArray();
        QTest::newRow("long names") << QByteArray(
            "0=Запись\n1=Адрес\n2=Служебный регистр\n3=Код ошибки\n"
            "4=Состояние датчика вибрации на оси X с очень длинным описанием\n5=Температура\n");
    }
    void statusColumnsAreSizedToTheirContents()
    {
        // Names measured once per load must look as ResizeToContents would show them on the
        // shown window, and the values fill the rest of the width.
        QFETCH(QByteArray, table);
        TestEnv::installAllTables();
        ModalAnswerer answerer;
        MainWindow w;
        MainWindowTestAccess access(w);
        access.form()->tabWidget->setCurrentWidget(access.form()->tab_data);
        w.resize(1024, 768);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (!table.isEmpty()) {
            // Written as file 10 and loaded as version 10 while the window is shown, so this row
            // measures the columns after a reload and not after construction.
            TestEnv::writeTable(QStringLiteral("table_ru_10.rgt"), table);
            access.checkDeviceVersion(10);
        }
        QTableWidget* status = access.form()->tableStatus;
        // A long value in every row, so that the value column has contents of its own when the
        // widths are compared.
        for (int row = 1; row < status->rowCount(); ++row)
            status->item(row, 2)->setData(Qt::DisplayRole, QStringLiteral("-123456.789"));
        // The value column has to end at the right edge of the viewport. The layout may follow
        // later through events, hence the retrying comparison.
        QTRY_COMPARE(status->columnViewportPosition(2) + status->columnWidth(2), status->viewport()->width());
        // Both widths are taken before the mode changes below, since the switch to
        // ResizeToContents overwrites them.
        const int names = status->columnWidth(1);
        const int values = status->columnWidth(2);

        QHeaderView* header = status->horizontalHeader();
        header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        // resizeSections() is a protected slot, so it is called by name; it makes the header apply
        // the new mode at once.
        QVERIFY(QMetaObject::invokeMethod(header, "resizeSections"));
        QCOMPARE(names, status->columnWidth(1));
        QCOMPARE(values, status->columnWidth(2));
    }

    void statusTableEndsAtParameter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("statusRows");

        // One letter short of the marker, so nothing stops the rows: the caption and four names
        // make 5. In the other rows the name at position 4 holds the marker, leaving the caption
        // and positions 2 and 3, which makes 3.
        QTest::newRow("no marker") << QStringLiteral("Парамет") << 5;
        QTest::newRow("placeholder form") << QStringLiteral("Параметр 5") << 3;
        QTest::newRow("lower case") << QStringLiteral("параметр") << 3;
        QTest::newRow("capitals") << QStringLiteral("ПАРАМЕТР") << 3;
        // The marker is searched anywhere in the name, not just at its start.
        QTest::newRow("inside a longer name") << QStringLiteral("Первый параметр датчика") << 3;
        QTest::newRow("plural") << QStringLiteral("Параметры") << 3;
    }

    // Rows stop at the first status name holding the marker, even when later names are fine;
    // configuration names are never tested for it.
    void statusTableEndsAtParameter()
    {
        QFETCH(QString, name);
        QFETCH(int, statusRows);
        TestEnv::writeTable(QStringLiteral("table_ru_15.rgt"),
                            "0=Параметр записи\n"
                            "1=Служебный регистр\n"
                            "2=Код ошибки\n"
                            "3=Состояние\n"
                            "4=" + name.toUtf8() + "\n"
                            "5=Последний\n");
        ModalAnswerer answerer;
        MainWindow w;
        MainWindowTestAccess access(w);
        QCOMPARE(access.ranges(), (Ranges{0, 1, 2, 5, 2, 4, 6}));
        verifyTablesMatchRanges(w);
        // The first configuration name contains the marker and its row must still be there.
        QCOMPARE(column(access.form()->tableCfg, 1), (QStringList{"Параметр записи", ServiceRegister}));
        QTableWidget* status = access.form()->tableStatus;
        QCOMPARE(status->rowCount(), statusRows);
        // The full lists are cut to the rows expected: with statusRows 3, mid(0, 2) leaves the
        // error code and the state.
        QCOMPARE(column(status, 1), (QStringList{ErrorCode, "Состояние", name, "Последний"}.mid(0, statusRows - 1)));
        // Two 16-bit registers, then floats shown by the first register of their pair.
        QCOMPARE(column(status, 0), (QStringList{"2", "3", "4", "6"}.mid(0, statusRows - 1)));
    }

    void fileWithFewerLinesThanRegisters_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Ranges>("ranges");
        QTest::addColumn<QStringList>("cfgNames");
        QTest::addColumn<QStringList>("statusNames");

        // Five lines, but address 9 makes ten registers. Positions 2 to 4 get names, position 5
        // still holds "Параметр 5", and there the status rows end.
        QTest::newRow("status lines missing")
            << QByteArray("0=Запись\n1=Служебный регистр\n2=Код ошибки\n3=Состояние\n9=Последний\n")
            << Ranges{0, 1, 2, 9, 2, 8, 10} << QStringList{"Запись", ServiceRegister}
            << QStringList{ErrorCode, "Состояние", "Последний"};
        // Names go by line position, whatever address a line carries.
        QTest::newRow("configuration lines missing")
            << QByteArray("5=Служебный регистр\n6=Код ошибки\n")
            << Ranges{0, 5, 6, 6, 6, 1, 7}
            << QStringList{ServiceRegister, ErrorCode, "Параметр 2", "Параметр 3", "Параметр 4", "Параметр 5"}
            << QStringList();
    }

    void fileWithFewerLinesThanRegisters()
    {
        QFETCH(QByteArray, text);
        QFETCH(Ranges, ranges);
        QFETCH(QStringList, cfgNames);
        QFETCH(QStringList, statusNames);
        TestEnv::writeTable(QStringLiteral("table_ru_15.rgt"), text);
        ModalAnswerer answerer;
        MainWindow w;
        MainWindowTestAccess access(w);
        QCOMPARE(answerer.messages().size(), 0);
        QCOMPARE(access.ranges(), ranges);
        verifyTablesMatchRanges(w);
        QCOMPARE(column(access.form()->tableCfg, 1), cfgNames);
        QCOMPARE(column(access.form()->tableStatus, 1), statusNames);
        // The last position lies beyond the lines of the file in both cases, so its placeholder
        // proves that the list was made for all registers.
        QCOMPARE(access.registerNames().last(), QStringLiteral("Параметр %1").arg(ranges.totalCount - 1));
    }

    // totalCount adds the two ranges and leaves out the registers between them, while status names
    // are still looked up from position stateStart. A gap therefore takes names away from the end.
    void gapBetweenRanges_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Ranges>("ranges");
        QTest::addColumn<QStringList>("statusNames");

        // Names 0 to 5 exist; status position 6 lies beyond them.
        QTest::newRow("gap of one")
            << QByteArray("0=Запись\n1=Служебный регистр\n2=Резерв\n3=Код ошибки\n4=Состояние\n5=Температура\n6=Последний\n")
            << Ranges{0, 1, 3, 6, 2, 4, 6} << QStringList{ErrorCode, "Состояние", "Температура"};
        // 2 + 3 registers give five names, 0 to 4, and position 10 is beyond them: the status
        // table keeps its caption alone.
        QTest::newRow("status range beyond the names")
            << QByteArray("0=Запись\n1=Служебный регистр\n10=Код ошибки\n11=Состояние\n12=Последний\n")
            << Ranges{0, 1, 10, 12, 2, 3, 5} << QStringList();
    }

    void gapBetweenRanges()
    {
        QFETCH(QByteArray, text);
        QFETCH(Ranges, ranges);
        QFETCH(QStringList, statusNames);
        TestEnv::writeTable(QStringLiteral("table_ru_15.rgt"), text);
        ModalAnswerer answerer;
        MainWindow w;
        MainWindowTestAccess access(w);
        QCOMPARE(answerer.messages().size(), 0);
        QCOMPARE(access.ranges(), ranges);
        verifyTablesMatchRanges(w);
        QCOMPARE(column(access.form()->tableCfg, 1), (QStringList{"Запись", ServiceRegister}));
        QCOMPARE(column(access.form()->tableStatus, 1), statusNames);
        // Consecutive numbers fit because there are at most three rows: two single registers and
        // the first float. A fourth row would be two addresses further.
        QCOMPARE(column(access.form()->tableStatus, 0), numbers(ranges.stateStart, statusNames.size()));
    }

    void missingFileChangesNothing_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("relativePath");

        // The rows cover versions with a file of their own and versions that share one, where the
        // message must name the shared file: 13 reports table 12.
        QTest::newRow("16") << 16 << "Tables/table_ru_16.rgt";
        QTest::newRow("13") << 13 << "Tables/table_ru_12.rgt";
        QTest::newRow("10014") << 10014 << "Tables/table_ru_10013.rgt";
        QTest::newRow("-3") << -3 << "Tables/table_ru_-3.rgt";
        QTest::newRow("0") << 0 << "Tables/table_ru_0.rgt";
    }

    void missingFileChangesNothing()
    {
        QFETCH(int, version);
        QFETCH(QString, relativePath);
        TestEnv::installTable(QStringLiteral("table_ru_15.rgt"));
        ModalAnswerer answerer;
        MainWindow w;
        MainWindowTestAccess access(w);
        // Taken after the version-15 table has loaded and before the failing load. The marks on
        // the cells show whether the tables were rebuilt, which equal row counts alone would not.
        const Ranges before = access.ranges();
        const QStringList namesBefore = access.registerNames();
        markTables(w);

        access.checkDeviceVersion(version);
        // Exactly one message, so the failure is reported once and the start of the window
        // reported nothing.
        QCOMPARE(answerer.messages().size(), 1);
        QCOMPARE(answerer.messages().first().title, MissingTitle);
        QCOMPARE(answerer.messages().first().text,
                 QStringLiteral("Файл %1 не найден. Переустановите РЗ40-Сервис или добавьте таблицу.").arg(relativePath));
        verifyNothingChanged(w, before, namesBefore);
    }

    // Each text lacks at least one usable bound. The path does exist, so these cases get the read
    // error and not the missing-file message.
    void rangesNotFoundChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("folder");

        QTest::newRow("service register missing") << QByteArray("0=a\n1=b\n2=Код ошибки\n3=c\n") << false;
        QTest::newRow("error code missing") << QByteArray("0=a\n1=Служебный регистр\n2=c\n") << false;
        QTest::newRow("English names") << QByteArray("0=a\n1=Service register\n2=Error code\n") << false;
        QTest::newRow("named lines with hex addresses")
            << QByteArray("0x1=Служебный регистр\n0x2=Код ошибки\n") << false;
        QTest::newRow("named lines commented out")
            << QByteArray("0=a\n#1=Служебный регистр\n#2=Код ошибки\n") << false;
        QTest::newRow("named lines out of range")
            << QByteArray("70000=Служебный регистр\n70001=Код ошибки\n") << false;
        QTest::newRow("empty file") << QByteArray() << false;
        // A folder under the file's name exists but cannot be read as a file; it has to end in the
        // same message as a file without ranges.
        QTest::newRow("a folder, not a file") << QByteArray() << true;
    }

    void rangesNotFoundChangeNothing()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, folder);
        TestEnv::installTable(QStringLiteral("table_ru_15.rgt"));
        const QString fileName = QStringLiteral("table_ru_16.rgt");
        if (folder)
            QVERIFY(QDir().mkpath(TestEnv::appPath(QStringLiteral("Tables/") + fileName)));
        else
            TestEnv::writeTable(fileName, text);

        ModalAnswerer answerer;
        MainWindow w;
        MainWindowTestAccess access(w);
        // The first load was quiet, so the message checked below can come from version 16 alone.
        QCOMPARE(answerer.messages().size(), 0);
        const Ranges before = access.ranges();
        const QStringList namesBefore = access.registerNames();
        markTables(w);

        access.checkDeviceVersion(16);
        QCOMPARE(answerer.messages().size(), 1);
        QCOMPARE(answerer.messages().first().title, ReadErrorTitle);
        QCOMPARE(answerer.messages().first().text,
                 QStringLiteral("Не удалось вычислить диапазоны из Tables/table_ru_16.rgt"));
        verifyNothingChanged(w, before, namesBefore);
    }

    // Before any table has loaded, no register is known and the tables hold their caption rows.
    void failedFirstLoadKnowsNoRegister_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::newRow("no file") << false;
        QTest::newRow("no ranges") << true;
    }

    void failedFirstLoadKnowsNoRegister()
    {
        QFETCH(bool, fileExists);
        if (fileExists)
            TestEnv::writeTable(QStringLiteral("table_ru_15.rgt"), "0=a\n1=b\n");
        ModalAnswerer answerer;
        MainWindow w;
        MainWindowTestAccess access(w);
        // Read right after construction: the window has tried to load, and reported the failure,
        // inside its constructor.
        QCOMPARE(answerer.titles(), QStringList{fileExists ? ReadErrorTitle : MissingTitle});
        // An empty range is written as start 0 and end -1, so that end - start + 1 gives the count
        // 0.
        QCOMPARE(access.ranges(), (Ranges{0, -1, 0, -1, 0, 0, 0}));
        QCOMPARE(access.registerNames(), QStringList());
        // Holds for empty ranges as well: one caption row in each table, all caption cells present
        // and no names.
        verifyTablesMatchRanges(w);
        QCOMPARE(access.form()->tableCfg->rowCount(), 1);
        QCOMPARE(access.form()->tableStatus->rowCount(), 1);
    }

    // A load replaces every cell: values, ticks and colours of the previous load are gone.
    void reloadRecreatesEveryCell()
    {
        TestEnv::installTable(QStringLiteral("table_ru_15.rgt"));
        TestEnv::installTable(QStringLiteral("table_ru_10.rgt"));
        // Gives version 16 a table with three configuration registers, much smaller than version
        // 15, so the rows first shrink and then grow again with version 7.
        TestEnv::writeTable(QStringLiteral("table_ru_16.rgt"), SmallTable);
        ModalAnswerer answerer;
        MainWindow w;
        MainWindowTestAccess access(w);
        markTables(w);

        access.checkDeviceVersion(16);
        QCOMPARE(answerer.messages().size(), 0);
        QCOMPARE(access.ranges(), (Ranges{0, 2, 3, 6, 3, 4, 7}));
        verifyTablesMatchRanges(w);
        QTableWidget* cfg = access.form()->tableCfg;
        QTableWidget* status = access.form()->tableStatus;
        QCOMPARE(cfg->rowCount(), 4);
        QCOMPARE(status->rowCount(), 5);
        QCOMPARE(column(cfg, 1), (QStringList{"Запись", "Адрес", ServiceRegister}));
        QCOMPARE(column(status, 1), (QStringList{ErrorCode, "Состояние", "Температура", "Последний"}));
        // The cells marked before the load still exist in the smaller table, so a stale value or
        // tick would be seen here.
        QCOMPARE(cfg->item(3, 2)->text(), QString());
        QCOMPARE(cfg->item(3, 3)->checkState(), Qt::Unchecked);
        QCOMPARE(status->item(1, 2)->text(), QString());

        markTables(w);
        // Version 7 uses file 10: 11 configuration registers make 12 rows, and 26 status registers
        // make 2 + 12 rows and the caption, 15 in all.
        access.checkDeviceVersion(7);
        QCOMPARE(access.ranges(), (Ranges{0, 10, 11, 36, 11, 26, 37}));
        verifyTablesMatchRanges(w);
        QCOMPARE(cfg->rowCount(), 12);
        QCOMPARE(status->rowCount(), 15);
        QCOMPARE(cfg->item(3, 2)->text(), QString());
        QCOMPARE(cfg->item(3, 3)->checkState(), Qt::Unchecked);
        // No colour stored at all, rather than a default one: the green from markTables() went
        // away with the old item.
        QCOMPARE(cfg->item(2, 3)->data(Qt::BackgroundRole), QVariant());
        QVERIFY(!cfg->item(1, 3)->data(Qt::CheckStateRole).isValid());
        QCOMPARE(cfg->item(0, 0)->text(), QStringLiteral("Адрес"));
    }

    // Only a file vanishing between the two readings gets here; the name reader is run alone.
    void nameReaderWithoutItsFile()
    {
        TestEnv::installTable(QStringLiteral("table_ru_15.rgt"));
        ModalAnswerer answerer;
        MainWindow w;
        MainWindowTestAccess access(w);
        // Calls the slot by name through the meta-object. invokeMethod() returns false if no slot
        // fits the name and argument types, so a renamed slot fails here.
        QVERIFY(QMetaObject::invokeMethod(&w, "readTableFromFile",
                                          Q_ARG(QString, TestEnv::appPath(QStringLiteral("Tables/gone.rgt")))));
        QCOMPARE(answerer.messages().size(), 0);
        QCOMPARE(w.statusBar()->currentMessage(),
                 QStringLiteral("Файл с описанием регистров не найден, дальнейшая работа невозможна"));
        // The list has already been refilled with 40 placeholders, as many as the ranges of
        // version 15 count, and the tables cleared to their captions when the file turns out to be
        // missing.
        QCOMPARE(access.registerNames(), placeholders(40));
        QCOMPARE(access.form()->tableCfg->rowCount(), 1);
        QCOMPARE(access.form()->tableStatus->rowCount(), 1);
        QCOMPARE(access.form()->tableCfg->item(0, 0)->text(), QStringLiteral("Адрес"));
    }

    void rangesGivenFromOutside()
    {
        // The four numbers are cfgStart, cfgEnd, stateStart and stateEnd. The counts follow from
        // them: 2 to 5 are 4, 10 to 20 are 11, together 15.
        TestEnv::installTable(QStringLiteral("table_ru_15.rgt"));
        ModalAnswerer answerer;
        MainWindow w;
        MainWindowTestAccess access(w);
        QVERIFY(QMetaObject::invokeMethod(&w, "changeRegsAddress", Q_ARG(int, 2), Q_ARG(int, 5), Q_ARG(int, 10),
                                          Q_ARG(int, 20)));
        QCOMPARE(access.ranges(), (Ranges{2, 5, 10, 20, 4, 11, 15}));
        // New ranges alone rebuild nothing: the 15 rows and 40 names of version 15 remain, so
        // verifyTablesMatchRanges() does not hold at this point.
        QCOMPARE(access.form()->tableCfg->rowCount(), 15);
        QCOMPARE(access.registerNames().size(), 40);
    }
};

// Creates the QApplication that the widgets need and runs the slots. The include after it brings
// in the meta-object code, needed because a class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(RegisterTablesTest)
#include "tst_registertables.moc"
