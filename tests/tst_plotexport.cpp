/*
 * Checks how GraphDrawer exports its series as CSV files and PNG pictures, and how appendCsvRow
 * formats a single row. A typical test fills an ExportFixture, lets a ModalAnswerer deal with the
 * message boxes, runs an export and then looks at the files it left under TestEnv's application
 * folder. File names carry the minute of the export, so the tests either bracket the call with two
 * clock readings or search by pattern. CSV text is held against literal rows and against
 * textFormRow, a plain reference built on QString::number. The tests share the Data and Plots
 * folders on disk, which is why init() prepares them before each run.
 */
#include "modalanswerer.h"
#include "plots/graphdrawer.h"
#include "testenv.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

#ifdef Q_OS_WIN
// Files are read back as raw bytes, so the expected text has to carry the platform's own line end.
const QByteArray Eol = "\r\n";
#else
const QByteArray Eol = "\n";
#endif

const QString AccelerationCsv = QStringLiteral("Vibroacceleration");
const QString VelocityCsv = QStringLiteral("Vibrovelocity");
const QString DisplacementCsv = QStringLiteral("Vibrodisplacement");
const QString AccelerationPng = QStringLiteral("График виброускорения");
const QString VelocityPng = QStringLiteral("График виброскорости");
const QString DisplacementPng = QStringLiteral("График виброперемещения");

// Every text gets a line end, the last one too, so the result equals a whole file and can be
// extended with further rows.
QByteArray lines(std::initializer_list<const char*> texts)
{
    QByteArray out;
    for (const char* text : texts)
        out += QByteArray(text) + Eol;
    return out;
}

// The stamp has no seconds: two exports within one minute get the same stamp, and the file names
// then need a counter to differ.
QString stampAt(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("HH-mm, dd.MM.yyyy"));
}

// The stamps an export can have taken between these two moments.
QStringList stampsBetween(const QDateTime& before, const QDateTime& after)
{
    // One stamp normally, two when the minute changed in between: from 10:59:58 to 11:00:01 the
    // list holds the 10-59 and the 11-00 stamps.
    QStringList stamps{stampAt(before)};
    if (stampAt(after) != stamps.first())
        stamps << stampAt(after);
    return stamps;
}

// Group 1 captures the stamp without its brackets. The pattern has no anchors, so that it can also
// be placed inside the longer pattern of a warning text; callers add ^ and $ themselves. Prefix
// and suffix are escaped because the dot of ".csv" would otherwise match any character.
QString namePattern(const QString& prefix, const QString& suffix)
{
    return QRegularExpression::escape(prefix) + QStringLiteral(R"( \[(\d\d-\d\d, \d\d\.\d\d\.\d{4})\])")
        + QRegularExpression::escape(suffix);
}

// The one file of the folder named prefix [stamp]suffix; its stamp goes to *stamp.
QString findExported(const QString& folder, const QString& prefix, const QString& suffix, QString* stamp)
{
    // The suffix must follow the closing bracket directly, so a numbered copy such as "prefix
    // [stamp] (2).csv" does not match.
    const QRegularExpression pattern(QLatin1Char('^') + namePattern(prefix, suffix) + QLatin1Char('$'));
    QStringList found;
    for (const QString& name : QDir(TestEnv::appPath(folder)).entryList(QDir::Files)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch()) {
            found << name;
            *stamp = match.captured(1);
        }
    }
    // No match and several matches both give an empty path. Opening that path fails, so a content
    // check on it fails as well. *stamp is meaningful only when a path comes back.
    return found.size() == 1 ? TestEnv::appPath(folder) + QLatin1Char('/') + found.first() : QString();
}

// Opened without the Text flag, so "\r\n" stays as it is on disk. The marker text keeps a file
// that cannot be opened apart from an empty one, which some tests expect.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// What a message box showed, copied while it was open so that a test can check it after the export
// has returned. parent is kept for comparing addresses.
struct Box
{
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QWidget* parent;
    int buttonCount;
    bool okOnly;
};

// Records what the next message boxes show and closes each with its OK button.
void recordBoxes(ModalAnswerer& answerer, QList<Box>& boxes, int count = 6)
{
    // The default of six is more than the one or three boxes the tests expect, so a surplus box is
    // recorded too and shows up in boxes.size(). The handlers hold boxes by reference, so the list
    // must exist for as long as message boxes may open.
    for (int i = 0; i < count; ++i) {
        answerer.enqueue([&boxes](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            // A failed check leaves this lambda alone, not the test function, and nothing is
            // recorded for that widget.
            QVERIFY(box);
            boxes.append({box->windowTitle(), box->text(), box->icon(), box->parentWidget(),
                          box->buttons().size(), box->standardButtons() == QMessageBox::Ok});
            // A box without an OK button is rejected instead, since a modal box left open would
            // hold up the export that waits for it.
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        });
    }
}

void verifySuccessBox(const QList<Box>& boxes, const QString& text, QWidget* parent)
{
    // This comes first because the checks below index boxes[0]. A failing check returns from this
    // helper only; the test is marked as failed, but the caller goes on.
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, QStringLiteral("Успешно"));
    QCOMPARE(boxes[0].text, text);
    QCOMPARE(boxes[0].icon, QMessageBox::Information);
    QCOMPARE(boxes[0].parent, parent);
    QVERIFY(boxes[0].okOnly);
    QCOMPARE(boxes[0].buttonCount, 1);
}

const QString PngSuccess =
    QStringLiteral("Текущие графики сохранены в папке Plots, находящейся в корневом пути программы.");
const QString CsvSuccess =
    QStringLiteral("Измеряемые вибровеличины сохранены в папке Data, находящейся в корневом пути программы.");

// A drawer on its own plot, with no other window needed. plot has to be declared before drawer:
// members are built in order of declaration and destroyed in reverse, so the plot exists whenever
// the drawer holds its address.
struct ExportFixture
{
    QCustomPlot plot;
    GraphDrawer drawer{&plot, nullptr};

    // The exported pictures are expected to have exactly this size.
    ExportFixture() { plot.resize(640, 480); }

    void append(int s, double key, double value)
    {
        // Series are reached through register numbers two apart: series 0 is register 2, series 4
        // is register 10, series 11 is register 24. Key and value are appended together, so both
        // columns of a series stay equally long.
        const PlotSeriesRef ref = drawer.seriesForRegister(2, 2 + 2 * s);
        ref.keys->append(key);
        ref.values->append(value);
    }

    // Three rows for every series. Only the X series' keys (17.., 417.., 817..) may reach a
    // file: the other series carry keys of their own.
    void fillThreeRows()
    {
        // One line per series X, Y, Z, M and one column per row. 1e-9 vanishes at eight decimals,
        // and 12.123456789 must round up to 12.12345679.
        const double acceleration[4][3] = {
            {0.5, 0.0625, 100}, {1.25, -3, 0.1}, {-0.125, 2.5, 1e-9}, {2.75, 0, 12.123456789}};
        for (int s = 0; s < GraphDrawer::SeriesCount; ++s) {
            for (int row = 0; row < 3; ++row) {
                // Quarters are exact in binary, so the expected texts involve no rounding: series
                // 5 in row 2 has the value 5.5 and the key 519, and that key must not appear in a
                // file.
                const double value = s < 4 ? acceleration[s][row] : s + 0.25 * row;
                append(s, 100 * s + 17 + row, value);
            }
        }
    }
};

// The table of fillThreeRows() turned on its side: each of its columns is a line here, led by the
// key of X.
const QByteArray AccelerationRows = lines({
    "time,X,Y,Z,M",
    "17,0.50000000,1.25000000,-0.12500000,2.75000000",
    "18,0.06250000,-3.00000000,2.50000000,0.00000000",
    "19,100.00000000,0.10000000,0.00000000,12.12345679",
});
// Velocity is series 4 to 7 and displacement 8 to 11. Their files start with data at once; the
// header line belongs to the acceleration file alone.
const QByteArray VelocityRows = lines({
    "417,4.00000000,5.00000000,6.00000000,7.00000000",
    "418,4.25000000,5.25000000,6.25000000,7.25000000",
    "419,4.50000000,5.50000000,6.50000000,7.50000000",
});
const QByteArray DisplacementRows = lines({
    "817,8.00000000,9.00000000,10.00000000,11.00000000",
    "818,8.25000000,9.25000000,10.25000000,11.25000000",
    "819,8.50000000,9.50000000,10.50000000,11.50000000",
});

// A data row as the exporter always built it: five QString::number texts joined by commas.
QByteArray textFormRow(const PlotSeries& x, const PlotSeries& y, const PlotSeries& z, const PlotSeries& m, int row)
{
    // A row past the end of a column gives an empty cell, not a zero. Keys and values are checked
    // separately, each against its own length.
    auto cell = [row](const QVector<double>& column, int precision) {
        return row < column.size() ? QString::number(column[row], 'f', precision) : QString();
    };
    return QStringList{cell(x.keys, 0), cell(x.values, 8), cell(y.values, 8), cell(z.values, 8), cell(m.values, 8)}
        .join(QLatin1Char(','))
        .toLatin1();
}

// appendCsvRow adds to an existing buffer and writes no line end, so its output can be compared
// directly with textFormRow.
QByteArray writtenRow(const PlotSeries& x, const PlotSeries& y, const PlotSeries& z, const PlotSeries& m, int row)
{
    QByteArray out;
    appendCsvRow(out, x, y, z, m, row);
    return out;
}

// Doubles of every kind: any bit pattern, the floats the device sends, short binary fractions
// (exact ties at the eighth decimal among them), values just beside a tie, whole numbers.
double randomValue(QRandomGenerator& random)
{
    switch (random.bounded(6)) {
    case 0: {
        // Random bits also produce NaN, infinities and denormal numbers. memcpy reinterprets them
        // without breaking the aliasing rules.
        const quint64 bits = random.generate64();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    case 1: {
        const quint32 bits = random.generate();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return double(f);
    }
    case 2:
        // A whole number from -1000000 to 1000000 divided by a power of two up to 2^39. 1/2^9, for
        // example, is 0.001953125, exactly halfway between two eight-decimal values.
        return std::ldexp(double(random.bounded(2000001)) - 1000000.0, -random.bounded(40));
    case 3: {
        // The halfway points are (n + 0.5) / 1e8, so n = 3 gives 0.000000035. They stay below 1 in
        // size, so the 1e9 in the next line merely sets the direction in which nextafter moves by
        // one representable double.
        const double tie = (double(random.bounded(100000000)) + 0.5) / 1e8 * (random.bounded(2) ? 1 : -1);
        return std::nextafter(tie, random.bounded(2) ? 1e9 : -1e9);
    }
    case 4:
        // The random shift spreads the numbers over all magnitudes. With a shift of 0 the top bit
        // can remain set, and the cast then gives a negative number.
        return double(qint64(random.generate64() >> random.bounded(64)));
    default:
        // Ordinary decimals of either sign, scaled by 10^-12 up to 10^11.
        return (random.generateDouble() - 0.5) * std::pow(10.0, random.bounded(24) - 12);
    }
}

void removeBlockingFiles()
{
    for (const char* name : {"Plots", "Data"}) {
        const QString path = TestEnv::appPath(QString::fromLatin1(name));
        // Only a plain file is removed here; a real folder of that name is left alone. Such a file
        // is what unwritableFolderWarnsPerFile() puts in the way of the exports.
        if (QFileInfo(path).isFile())
            QFile::remove(path);
    }
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs init() and cleanup() around
// each test function, and around every data row of it. A slot ending in _data supplies the rows
// for the slot of the same name.
class PlotExportTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Done here as well as in cleanup(), because a run that was broken off may have left its
        // blocking file behind.
        removeBlockingFiles();
        TestEnv::resetAppDir();
    }
    void cleanup() { removeBlockingFiles(); }

    void csvRow_data()
    {
        QTest::addColumn<QVector<double>>("xKeys");
        QTest::addColumn<QVector<double>>("x");
        QTest::addColumn<QVector<double>>("y");
        QTest::addColumn<QVector<double>>("z");
        QTest::addColumn<QVector<double>>("m");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("expected");
        using V = QVector<double>;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("full") << V{17} << V{0.5} << V{1.25} << V{-0.125} << V{2.75} << 0
                              << QStringLiteral("17,0.50000000,1.25000000,-0.12500000,2.75000000");
        // Row 1 is written, so the leading elements are fillers. The key 17.6 becomes 18, and
        // 0.999999996 carries over into the whole part as 1.00000000.
        QTest::newRow("rounding") << V{1, 17.6} << V{0, 1.123456789} << V{0, 0.000000004} << V{0, 1e6}
                                  << V{0, 0.999999996} << 1
                                  << QStringLiteral("18,1.12345679,0.00000000,1000000.00000000,1.00000000");
        // 2.5 and 0.001953125 are exact ties and move away from zero, whatever the sign.
        // 1.000000005 has no exact double; the nearest one lies just below the tie, so it rounds
        // down.
        QTest::newRow("ties away from zero") << V{2.5} << V{0.001953125} << V{-0.001953125} << V{-2.5}
                                             << V{1.000000005} << 0
                                             << QStringLiteral("3,0.00195313,-0.00195313,-2.50000000,1.00000000");
        // A negative number that rounds to zero keeps its minus sign, while negative zero itself
        // is written without one.
        QTest::newRow("negative below the last decimal") << V{-0.4} << V{-1e-9} << V{-4.9e-324} << V{-0.0}
                                                         << V{1e-300} << 0
                                                         << QStringLiteral("-0,-0.00000000,-0.00000000,0.00000000,0.00000000");
        // 1e20 does not fit a 64-bit integer, so a row writer working with scaled integers needs
        // another way for such values. Doubles near 9e7 are about 1.5e-8 apart, which makes
        // 89999999.99999999 the last one below 90000000.
        QTest::newRow("huge") << V{1e17} << V{1e20} << V{-123456789.125} << V{89999999.99999999} << V{-1.5e15} << 0
                              << QStringLiteral("100000000000000000,100000000000000000000.00000000,-123456789.12500000,"
                                                "89999999.99999999,-1500000000000000.00000000");
        // The sign of a NaN is dropped, that of an infinity is kept.
        QTest::newRow("not finite") << V{nan} << V{nan} << V{inf} << V{-inf} << V{-nan} << 0
                                    << QStringLiteral("nan,nan,inf,-inf,nan");
        // Row 1 lies past both the keys and the values of X, so the line starts with two empty
        // cells. The four commas are there however many cells are empty.
        QTest::newRow("x shorter") << V{1} << V{2} << V{3, 4} << V{5, 6} << V{7, 8} << 1
                                   << QStringLiteral(",,4.00000000,6.00000000,8.00000000");
        QTest::newRow("y and m shorter") << V{1, 2} << V{3, 4} << V{5} << V{6, 7} << V{} << 1
                                         << QStringLiteral("2,4.00000000,,7.00000000,");
    }
    void csvRow()
    {
        QFETCH(QVector<double>, xKeys);
        QFETCH(QVector<double>, x);
        QFETCH(QVector<double>, y);
        QFETCH(QVector<double>, z);
        QFETCH(QVector<double>, m);
        QFETCH(int, row);
        QFETCH(QString, expected);
        // Keys of the other series must not show up.
        const QVector<double> otherKeys(4, 999);
        const PlotSeries xs{xKeys, x}, ys{otherKeys, y}, zs{otherKeys, z}, ms{otherKeys, m};
        QCOMPARE(writtenRow(xs, ys, zs, ms, row), expected.toLatin1());
        // This also checks textFormRow against the literal text, which matters because the random
        // and the long-series tests rely on it as their reference.
        QCOMPARE(writtenRow(xs, ys, zs, ms, row), textFormRow(xs, ys, zs, ms, row));
    }

    void csvRowsMatchTheTextFormOnRandomValues()
    {
        // A fixed seed gives the same values in every run, so a failure can be repeated.
        QRandomGenerator random(20260115);
        for (int i = 0; i < 20000; ++i) {
            PlotSeries s[4];
            for (PlotSeries& one : s) {
                // Each series gets a random key, but only that of s[0] belongs in the row, as a
                // whole number.
                one.keys = {randomValue(random)};
                one.values = {randomValue(random)};
            }
            const QByteArray written = writtenRow(s[0], s[1], s[2], s[3], 0);
            QCOMPARE(written, textFormRow(s[0], s[1], s[2], s[3], 0));
        }
    }

    void csvFilesHoldTheSeries()
    {
        ExportFixture f;
        f.fillThreeRows();
        // The folder must not exist yet, so the test also shows that the export creates it.
        QVERIFY(!QFileInfo::exists(TestEnv::appPath(QStringLiteral("Data"))));
        ModalAnswerer answerer;
        QList<Box> boxes;
        recordBoxes(answerer, boxes);
        const QDateTime before = QDateTime::currentDateTime();
        f.drawer.exportDataTxt();
        const QStringList stamps = stampsBetween(before, QDateTime::currentDateTime());
        verifySuccessBox(boxes, CsvSuccess, &f.drawer);

        QString accelerationStamp, velocityStamp, displacementStamp;
        const QString acceleration = findExported("Data", AccelerationCsv, ".csv", &accelerationStamp);
        const QString velocity = findExported("Data", VelocityCsv, ".csv", &velocityStamp);
        const QString displacement = findExported("Data", DisplacementCsv, ".csv", &displacementStamp);
        QVERIFY(!acceleration.isEmpty() && !velocity.isEmpty() && !displacement.isEmpty());
        QVERIFY2(stamps.contains(accelerationStamp), qPrintable(accelerationStamp));
        // All three files carry one stamp, even when the minute changes during the export.
        QCOMPARE(velocityStamp, accelerationStamp);
        QCOMPARE(displacementStamp, accelerationStamp);
        QCOMPARE(QDir(TestEnv::appPath("Data")).entryList(QDir::Files).size(), 3);

        QCOMPARE(readFile(acceleration), AccelerationRows);
        QCOMPARE(readFile(velocity), VelocityRows);
        QCOMPARE(readFile(displacement), DisplacementRows);
        // The data export leaves the plot alone.
        QVERIFY(f.plot.graph(0)->data()->isEmpty());
        QVERIFY(f.plot.yAxis->label().isEmpty());
    }

    void longSeriesAreWrittenAsTheyAlwaysWere()
    {
        // Enough rows for the file to be written in several pieces, the Z series longest.
        ExportFixture f;
        QRandomGenerator random(7);
        const int rows = 40000;
        for (int row = 0; row < rows; ++row) {
            for (int s = 0; s < 4; ++s) {
                // X stops after 39997 points and Y after 39998, while Z and M get all 40000. The
                // last rows therefore have empty cells: first for X alone, then for X and Y.
                if (s != 2 && row >= rows - 3 + s)
                    continue;
                // The detour through float gives values with the precision of a float, between -20
                // and 20.
                f.append(s, row + 1, double(float(random.generateDouble() * 40 - 20)));
            }
        }
        QByteArray expected = lines({"time,X,Y,Z,M"});
        for (int row = 0; row < rows; ++row)
            expected += textFormRow(f.drawer.seriesAt(0), f.drawer.seriesAt(1), f.drawer.seriesAt(2),
                                    f.drawer.seriesAt(3), row) + Eol;
        ModalAnswerer answerer;
        f.drawer.exportDataTxt();
        QString stamp;
        QCOMPARE(readFile(findExported("Data", AccelerationCsv, ".csv", &stamp)), expected);
    }

    void clearedSeriesGiveTheHeaderAlone()
    {
        ExportFixture f;
        f.fillThreeRows();
        // The series are emptied but the export still succeeds: the acceleration file keeps its
        // header, and the other two files exist with no content.
        f.drawer.clearCanvas();
        ModalAnswerer answerer;
        f.drawer.exportDataTxt();
        QCOMPARE(answerer.titles(), QStringList{QStringLiteral("Успешно")});
        QString stamp;
        QCOMPARE(readFile(findExported("Data", AccelerationCsv, ".csv", &stamp)), lines({"time,X,Y,Z,M"}));
        QCOMPARE(readFile(findExported("Data", VelocityCsv, ".csv", &stamp)), QByteArray());
        QCOMPARE(readFile(findExported("Data", DisplacementCsv, ".csv", &stamp)), QByteArray());
    }

    void shorterSeriesLeaveEmptyCells()
    {
        ExportFixture f;
        // Acceleration: Z has three points, X two, Y one, M none.
        f.append(2, 1, 0.5);
        f.append(2, 2, 1.5);
        f.append(2, 3, 2.5);
        f.append(0, 11, 1);
        f.append(0, 12, 2);
        f.append(1, 21, -1);
        // Velocity: only X and M, so no rows at all.
        f.append(4, 5, 5);
        f.append(7, 5, 7);
        ModalAnswerer answerer;
        f.drawer.exportDataTxt();
        QString stamp;
        // Z decides the number of rows, here three. The time column still comes from the keys of
        // X, 11 and 12, not from Z's own 1 to 3, so the third row has no time.
        const QByteArray expected = lines({
            "time,X,Y,Z,M",
            "11,1.00000000,-1.00000000,0.50000000,",
            "12,2.00000000,,1.50000000,",
            ",,,2.50000000,",
        });
        QCOMPARE(readFile(findExported("Data", AccelerationCsv, ".csv", &stamp)), expected);
        QCOMPARE(readFile(findExported("Data", VelocityCsv, ".csv", &stamp)), QByteArray());
    }

    void laterExportsKeepTheEarlierFiles_data()
    {
        // The slot is passed by name, so that one test body can run both exports.
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("prefixes");
        QTest::addColumn<QString>("extension");
        QTest::newRow("data") << QByteArray("exportDataTxt") << QStringLiteral("Data")
                              << QStringList{AccelerationCsv, VelocityCsv, DisplacementCsv} << QStringLiteral(".csv");
        QTest::newRow("pictures") << QByteArray("exportDataPng") << QStringLiteral("Plots")
                                  << QStringList{AccelerationPng, VelocityPng, DisplacementPng} << QStringLiteral(".png");
    }
    void laterExportsKeepTheEarlierFiles()
    {
        QFETCH(QByteArray, slot);
        QFETCH(QString, folder);
        QFETCH(QStringList, prefixes);
        QFETCH(QString, extension);
        // Three exports within one minute, the plot cleared and refilled before the second and
        // the third; a minute boundary among them gives other names, and then all is tried again.
        const QStringList copies{QString(), QStringLiteral(" (2)"), QStringLiteral(" (3)")};
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Files from a broken-off attempt would spoil the file count below.
            TestEnv::resetAppDir();
            ExportFixture f;
            f.fillThreeRows();
            ModalAnswerer answerer;
            const QString stamp = stampAt(QDateTime::currentDateTime());
            // Builds the exact name that the given copy must have: the first has no counter, the
            // second ends in " (2)" before the extension.
            auto path = [&](const QString& prefix, int copy) {
                return TestEnv::appPath(folder) + QStringLiteral("/%1 [%2]").arg(prefix, stamp) + copies[copy] + extension;
            };
            QList<QByteArrayList> sets;
            for (int copy = 0; copy < copies.size(); ++copy) {
                if (copy > 0) {
                    f.drawer.clearCanvas();
                    for (int s = 0; s < GraphDrawer::SeriesCount; ++s) {
                        // Copy 1 holds 1 and -1, copy 2 holds 2 and -2, so the contents of the
                        // exports differ from each other.
                        f.append(s, 1, copy);
                        f.append(s, 2, -copy);
                    }
                }
                // Caller and drawer live in the same thread, so the slot runs directly and its
                // files are complete on return. An unknown slot name makes the call return false.
                QVERIFY(QMetaObject::invokeMethod(&f.drawer, slot.constData()));
                QByteArrayList set;
                for (const QString& prefix : prefixes)
                    set << readFile(path(prefix, copy));
                sets << set;
            }
            // The stamp was read before the first export. If it is still the same now, all exports
            // fell into that minute. This has to precede the checks, since after a minute change
            // the expected names are wrong.
            if (stampAt(QDateTime::currentDateTime()) != stamp)
                continue;
            const QString success = QStringLiteral("Успешно");
            QCOMPARE(answerer.titles(), (QStringList{success, success, success}));
            QCOMPARE(QDir(TestEnv::appPath(folder)).entryList(QDir::Files).size(), 3 * copies.size());
            for (int copy = 0; copy < copies.size(); ++copy) {
                // The files are read a second time here: what was on disk right after each export
                // must have survived the later ones.
                for (int i = 0; i < prefixes.size(); ++i)
                    QCOMPARE(readFile(path(prefixes[i], copy)), sets[copy][i]);
            }
            if (slot == "exportDataTxt")
                QCOMPARE(sets[0], (QByteArrayList{AccelerationRows, VelocityRows, DisplacementRows}));
            // Each export wrote something else, so that none could pass for another.
            QVERIFY(sets[0][0] != sets[1][0] && sets[1][0] != sets[2][0]);
            return;
        }
        QFAIL("every run of exports straddled a minute boundary");
    }

    void eachExportedFileTakesItsOwnFreeName()
    {
        ExportFixture f;
        f.fillThreeRows();
        // An earlier acceleration file, for this minute and the next.
        const QDateTime now = QDateTime::currentDateTime();
        // The export may start just after the minute has changed, so the name is taken for both
        // possible stamps.
        for (const QDateTime& moment : {now, now.addSecs(60)})
            TestEnv::writeFile(QStringLiteral("Data/Vibroacceleration [%1].csv").arg(stampAt(moment)), "earlier");
        ModalAnswerer answerer;
        f.drawer.exportDataTxt();
        QCOMPARE(answerer.titles(), QStringList{QStringLiteral("Успешно")});
        QString stamp;
        // findExported ignores numbered names, so finding this file shows that the counter given
        // to the acceleration file was not passed on to the others. It also yields the stamp
        // needed for the names below.
        QCOMPARE(readFile(findExported("Data", VelocityCsv, ".csv", &stamp)), VelocityRows);
        QCOMPARE(readFile(findExported("Data", DisplacementCsv, ".csv", &stamp)), DisplacementRows);
        QCOMPARE(readFile(TestEnv::appPath(QStringLiteral("Data/Vibroacceleration [%1].csv").arg(stamp))),
                 QByteArray("earlier"));
        QCOMPARE(readFile(TestEnv::appPath(QStringLiteral("Data/Vibroacceleration [%1] (2).csv").arg(stamp))),
                 AccelerationRows);
    }

    void picturesShowEachQuantity()
    {
        ExportFixture f;
        f.fillThreeRows();
        // Velocity is on the plot before the export, so the state checked at the end must come
        // from the export itself.
        f.drawer.plotQuantity(QStringLiteral("Виброскорость"));
        QVERIFY(!QFileInfo::exists(TestEnv::appPath(QStringLiteral("Plots"))));
        ModalAnswerer answerer;
        QList<Box> boxes;
        recordBoxes(answerer, boxes);
        const QDateTime before = QDateTime::currentDateTime();
        f.drawer.exportDataPng();
        const QStringList stamps = stampsBetween(before, QDateTime::currentDateTime());
        verifySuccessBox(boxes, PngSuccess, &f.drawer);

        QList<QImage> images;
        QString firstStamp;
        for (const QString& prefix : {AccelerationPng, VelocityPng, DisplacementPng}) {
            QString stamp;
            const QString path = findExported("Plots", prefix, ".png", &stamp);
            QVERIFY2(!path.isEmpty(), qPrintable(prefix));
            QVERIFY2(stamps.contains(stamp), qPrintable(stamp));
            if (firstStamp.isEmpty())
                firstStamp = stamp;
            QCOMPARE(stamp, firstStamp);
            QImage image;
            QVERIFY(image.load(path, "PNG"));
            QCOMPARE(image.size(), QSize(640, 480));
            images << image;
        }
        QCOMPARE(QDir(TestEnv::appPath("Plots")).entryList(QDir::Files).size(), 3);
        // Three different pictures show that the plot was redrawn for each quantity and not saved
        // three times.
        QVERIFY(images[0] != images[1]);
        QVERIFY(images[1] != images[2]);
        QVERIFY(images[0] != images[2]);

        // Displacement is drawn last and stays on the plot. Its first values are 8 for series 8
        // and 10 for series 10, shown as graphs 0 and 2.
        QCOMPARE(f.plot.yAxis->label(), QStringLiteral("СКЗ виброперемещения S [мкм]"));
        QCOMPARE(f.plot.graph(0)->data()->constBegin()->value, 8.0);
        QCOMPARE(f.plot.graph(2)->data()->constBegin()->value, 10.0);
    }

    void unwritableFolderWarnsPerFile_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<QStringList>("names");
        // These are patterns and not plain names, because the stamp in the warning text is not
        // known beforehand.
        QTest::newRow("pictures") << QStringLiteral("Plots") << QByteArray("exportDataPng")
                                  << QStringList{namePattern(AccelerationPng, ".png"), namePattern(VelocityPng, ".png"),
                                                 namePattern(DisplacementPng, ".png")};
        QTest::newRow("data") << QStringLiteral("Data") << QByteArray("exportDataTxt")
                              << QStringList{namePattern(AccelerationCsv, ".csv"), namePattern(VelocityCsv, ".csv"),
                                             namePattern(DisplacementCsv, ".csv")};
    }
    void unwritableFolderWarnsPerFile()
    {
        QFETCH(QString, folder);
        QFETCH(QByteArray, slot);
        QFETCH(QStringList, names);
        // A plain file where the folder belongs: it can be neither created nor written into.
        TestEnv::writeFile(folder, "not a folder");
        ExportFixture f;
        f.fillThreeRows();
        ModalAnswerer answerer;
        QList<Box> boxes;
        recordBoxes(answerer, boxes);
        QVERIFY(QMetaObject::invokeMethod(&f.drawer, slot.constData()));
        // One warning per file and nothing more: a failure does not stop the remaining files, and
        // no success box follows.
        QCOMPARE(boxes.size(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(boxes[i].title, QStringLiteral("Ошибка"));
            QCOMPARE(boxes[i].icon, QMessageBox::Warning);
            QCOMPARE(boxes[i].parent, &f.drawer);
            QVERIFY(boxes[i].okOnly);
            // names[i] is already a pattern with its special characters escaped, so it is joined
            // in unchanged.
            const QRegularExpression text(QStringLiteral("^Не удалось сохранить файл ") + names[i] + QLatin1Char('$'));
            QVERIFY2(text.match(boxes[i].text).hasMatch(), qPrintable(boxes[i].text));
        }
        // The failed export must not have removed or replaced the file in its way.
        QVERIFY(QFileInfo(TestEnv::appPath(folder)).isFile());
    }

    void unwritableDataFileWarnsForItAlone()
    {
        ExportFixture f;
        f.fillThreeRows();
        // A folder takes the acceleration file's name, for this minute and the next.
        const QDateTime now = QDateTime::currentDateTime();
        // mkpath creates a folder whose name ends in ".csv". It cannot be opened as a file, and
        // findExported does not see it because it lists files only.
        for (const QDateTime& moment : {now, now.addSecs(60)})
            QVERIFY(QDir().mkpath(TestEnv::appPath(QStringLiteral("Data/Vibroacceleration [%1].csv").arg(stampAt(moment)))));
        ModalAnswerer answerer;
        QList<Box> boxes;
        recordBoxes(answerer, boxes);
        f.drawer.exportDataTxt();
        // The two files that were written bring no success box when the third one failed.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Ошибка"));
        QCOMPARE(boxes[0].icon, QMessageBox::Warning);
        QString stamp;
        // Looked up before the text is checked, because the stamp of this file completes the
        // expected warning. That warning names the acceleration file without a counter.
        const QString velocity = findExported("Data", VelocityCsv, ".csv", &stamp);
        QCOMPARE(boxes[0].text, QStringLiteral("Не удалось сохранить файл Vibroacceleration [%1].csv").arg(stamp));
        QCOMPARE(readFile(velocity), VelocityRows);
        QCOMPARE(readFile(findExported("Data", DisplacementCsv, ".csv", &stamp)), DisplacementRows);
    }
};

// Supplies main() with the application object that the widgets need. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(PlotExportTest)
#include "tst_plotexport.moc"
