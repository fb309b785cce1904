/*
 * Tests GraphDrawer on real QCustomPlot widgets: which register feeds which series, what a drawing
 * shows, and how clearing, stretching with the middle button and the context menu behave.
 * PlotFixture fixes the geometry so that expected ranges can be worked out from pixels, and it
 * sends mouse events straight to the plot. A menu runs inside the right click that opens it, so
 * its answer must be queued with ModalAnswerer beforehand. A long random run compares the drawer
 * with LiteralPlot, a simple drawing of the same series.
 */
#include "modalanswerer.h"
#include "plots/graphdrawer.h"
#include "testenv.h"

#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Expected axis labels, compared with the drawer's and also set by LiteralPlot, so a change of
// wording in the drawer has to be repeated here.
const QString AccelerationLabel = QStringLiteral("СКЗ виброускорения A [м/с2]");
const QString VelocityLabel = QStringLiteral("СКЗ виброскорости V [мм/с]");
const QString DisplacementLabel = QStringLiteral("СКЗ виброперемещения S [мкм]");

// The order counts: the menu test compares the whole list, and other tests pick entries by index,
// 0 for pictures, 1 for data, 2 for restoring the size and 3 for clearing.
const QStringList MenuEntries{
    QStringLiteral("Сохранить графики в .png"),
    QStringLiteral("Сохранить данные в .csv"),
    QStringLiteral("Восстановить размер"),
    QStringLiteral("Очистить график"),
};

// A free-standing plot whose axis rect fills the widget exactly: 500 x 400 pixels showing
// 0 to 100 on both axes, so pixel positions convert to known coordinates.
struct PlotFixture
{
    QCustomPlot plot;
    // Declared after the plot because it is built with the plot's address; members are destroyed
    // in reverse, so the drawer goes first.
    GraphDrawer drawer{&plot, nullptr};

    PlotFixture()
    {
        // Automatic margins would follow the labels at each replot and move the axis rect. Without
        // them 5 pixels are one unit on x and 4 pixels one unit on y, as long as the ranges are 0
        // to 100.
        plot.axisRect()->setAutoMargins(QCP::msNone);
        plot.axisRect()->setMargins(QMargins(0, 0, 0, 0));
        plot.resize(500, 400);
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        setRanges(QCPRange(0, 100), QCPRange(0, 100));
    }

    void setRanges(const QCPRange& x, const QCPRange& y)
    {
        plot.xAxis->setRange(x);
        plot.yAxis->setRange(y);
        plot.replot();
    }

    // Series s gets three points: keys 1, 2, 3 and values 100 * s + 1, + 2, + 3.
    void fillSeries()
    {
        // Each series takes two registers, so series 5 is reached at 1012. Other tests reach the
        // same series from base 2, since the distance to the base decides.
        const int base = 1002;
        for (int s = 0; s < GraphDrawer::SeriesCount; ++s) {
            const PlotSeriesRef ref = drawer.seriesForRegister(base, base + 2 * s);
            for (int j = 1; j <= 3; ++j) {
                ref.keys->append(j);
                ref.values->append(100 * s + j);
            }
        }
    }

    // Delivers the event synchronously, so its effects can be checked on the next line. `button`
    // is the one that changed and `buttons` those held afterwards: a press has the button in both,
    // a release holds none, and a move changes none.
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(pos), QPointF(plot.mapToGlobal(pos)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&plot, &event);
    }
    void press(QPoint pos, Qt::MouseButton button) { mouse(QEvent::MouseButtonPress, pos, button, button); }
    void release(QPoint pos, Qt::MouseButton button) { mouse(QEvent::MouseButtonRelease, pos, button, Qt::NoButton); }
    void move(QPoint pos, Qt::MouseButtons held) { mouse(QEvent::MouseMove, pos, Qt::NoButton, held); }
    // Returns only when the menu, and any dialog its entry opens, has been closed. Queue the
    // answer before calling this.
    void rightClick(QPoint pos)
    {
        press(pos, Qt::RightButton);
        release(pos, Qt::RightButton);
    }

    // Index of the series that a graph was last given, read from its first value.
    int seriesShownBy(int graph) const
    {
        const auto data = plot.graph(graph)->data();
        // Reverses fillSeries: a first value of 401 gives series 4. An empty graph gives -1, which
        // matches no series.
        return data->isEmpty() ? -1 : int(data->constBegin()->value) / 100;
    }
};

// QCOMPARE allows doubles a tiny relative error, but an expected 0 is met only by exactly 0.
void compareRange(const QCPRange& actual, double lower, double upper)
{
    QCOMPARE(actual.lower, lower);
    QCOMPARE(actual.upper, upper);
}

// Answers the next context menu with the entry of this text, chosen the way the keyboard
// does it. Chosen from the menu's own loop, so dialogs that the entry opens get answered too.
void chooseEntry(ModalAnswerer& answerer, const QString& text)
{
    // The text is captured by value because the answer runs later, when chooseEntry has already
    // returned.
    answerer.enqueue([text](QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        QVERIFY(menu);
        // The zero timer fires once the menu's loop is running. With the menu as its context it is
        // dropped if the menu is destroyed first.
        QTimer::singleShot(0, menu, [menu, text] {
            for (QAction* action : menu->actions()) {
                if (action->text() == text) {
                    // Return triggers the active action, so the entry has to be made active before
                    // the key is sent.
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            }
            // Reached when no entry has this text. Closing the menu lets the right click return,
            // and the test then fails on its own checks instead of hanging.
            menu->close();
        });
    });
}

// The drawing of a quantity done the plain way, on a plot of its own: copy and sort all three
// series, fit the axes over every point, replot.
struct LiteralPlot
{
    QCustomPlot plot;

    LiteralPlot()
    {
        // Null axes mean the plot's default x and y axes, the same ones the drawer's graphs are
        // expected to use.
        for (int i = 0; i < 3; ++i)
            plot.addGraph(nullptr, nullptr);
        // The legend has to show here as it does in the drawer's plot, since whole pictures of the
        // two are compared.
        plot.legend->setVisible(true);
    }

    // Expects the source to hold the series already. A text that names no quantity returns before
    // anything is touched, so the earlier drawing stays, just as the drawer is expected to leave
    // it.
    void plotQuantity(const GraphDrawer& source, const QString& quantity)
    {
        int first = 0;
        QString label;
        // The order of these tests decides when a text names two quantities: "Скорость ускорения"
        // contains both stems and is drawn as acceleration.
        if (quantity.contains(QStringLiteral("ускорен"), Qt::CaseInsensitive)) {
            first = 0;
            label = AccelerationLabel;
        } else if (quantity.contains(QStringLiteral("скорост"), Qt::CaseInsensitive)) {
            // Each quantity owns four series in a row, X, Y, Z and M. Velocity starts at 4, so 4,
            // 5 and 6 are drawn and 7 is left out.
            first = 4;
            label = VelocityLabel;
        } else if (quantity.contains(QStringLiteral("перемещен"), Qt::CaseInsensitive)) {
            first = 8;
            label = DisplacementLabel;
        } else {
            return;
        }
        plot.yAxis->setLabel(label);
        // The last argument, false, says the keys may be unsorted and makes the library sort them.
        // The random test relies on this when it adds a key that does not rise.
        for (int i = 0; i < 3; ++i)
            plot.graph(i)->setData(source.seriesAt(first + i).keys, source.seriesAt(first + i).values, false);
        plot.xAxis->setLabel(QStringLiteral("Время T [с]"));
        const QList<QColor> colours{Qt::blue, Qt::red, Qt::black};
        const QStringList names{QStringLiteral("Ось X"), QStringLiteral("Ось Y"), QStringLiteral("Ось Z")};
        for (int i = 0; i < 3; ++i) {
            plot.graph(i)->setPen(QPen(colours[i]));
            plot.graph(i)->setName(names[i]);
        }
        // With false the fit covers all graphs, not just visible ones.
        plot.rescaleAxes(false);
        plot.replot(QCustomPlot::rpRefreshHint);
    }

    // Touches the points alone. Ranges, labels, pens and names stay, and the random test checks
    // that the drawer's clear keeps them too.
    void clear()
    {
        for (int i = 0; i < 3; ++i)
            plot.graph(i)->data()->clear();
        plot.replot(QCustomPlot::rpRefreshHint);
    }
};

// Equal to the bit, but any NaN equals any NaN.
bool identical(double a, double b)
{
    // Plain comparison would call two NaNs different and 0.0 equal to -0.0; the first part settles
    // the NaNs and the sign bit tells the zeros apart.
    return (qIsNaN(a) && qIsNaN(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

QString describe(const QCPRange& range)
{
    // Seventeen significant digits tell any two different doubles apart, so equal texts mean equal
    // ranges. A shorter form could hide a difference in the last bits.
    return QStringLiteral("%1..%2").arg(range.lower, 0, 'g', 17).arg(range.upper, 0, 'g', 17);
}

// Empty when the two plots show the same thing, else what differs.
QString differences(QCustomPlot& fast, QCustomPlot& literal)
{
    for (int g = 0; g < 3; ++g) {
        const auto a = fast.graph(g)->data();
        const auto b = literal.graph(g)->data();
        // Sizes are compared first, so the index below is valid in both containers.
        if (a->size() != b->size())
            return QStringLiteral("graph %1 holds %2 points, not %3").arg(g).arg(a->size()).arg(b->size());
        for (int i = 0; i < a->size(); ++i) {
            const QCPGraphData& p = *a->at(i);
            const QCPGraphData& q = *b->at(i);
            if (!identical(p.key, q.key) || !identical(p.value, q.value))
                return QStringLiteral("graph %1 point %2: %3/%4, not %5/%6")
                    .arg(g).arg(i).arg(p.key).arg(p.value).arg(q.key).arg(q.value);
        }
        if (fast.graph(g)->pen() != literal.graph(g)->pen() || fast.graph(g)->name() != literal.graph(g)->name())
            return QStringLiteral("graph %1 pen or name").arg(g);
    }
    // The axes are checked as well as the points, because a wrong fit can show the right points in
    // the wrong range.
    for (auto axes : {std::make_pair(fast.xAxis, literal.xAxis), std::make_pair(fast.yAxis, literal.yAxis)}) {
        const QCPRange a = axes.first->range();
        const QCPRange b = axes.second->range();
        if (!identical(a.lower, b.lower) || !identical(a.upper, b.upper))
            return QStringLiteral("axis range %1, not %2").arg(describe(a), describe(b));
        if (axes.first->label() != axes.second->label())
            return QStringLiteral("axis label %1, not %2").arg(axes.first->label(), axes.second->label());
    }
    return QString();
}

// Values where the library's rescale has special cases: NaN, infinities, runs of equal values,
// signed zeros; the rest ordinary readings.
double sampleValue(QRandomGenerator& random)
{
    // A single draw from 0 to 199 picks the kind, and the bounds below must keep rising: 0 to 6
    // give NaN, 8 to 29 the repeated value, 30 to 35 a zero, and 36 upwards an ordinary reading.
    const int kind = random.bounded(200);
    if (kind < 7)
        return std::numeric_limits<double>::quiet_NaN();
    if (kind < 8)
        return kind % 2 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    // About one draw in nine gives this same value, so equal neighbours turn up often.
    if (kind < 30)
        return 1.5;
    // An odd draw gives 0.0 and an even one -0.0: 31 is positive, 32 negative.
    if (kind < 36)
        return kind % 2 ? 0.0 : -0.0;
    // Goes through float, so the value carries no more than float precision, and lies between -5
    // and 5.
    return double(float(random.generateDouble() * 10 - 5));
}

// One mouse event of a table row, replayed through PlotFixture::mouse with the same meaning of
// `button` and `buttons`.
struct MouseStep
{
    QEvent::Type type;
    Qt::MouseButton button;
    Qt::MouseButtons buttons;
    QPoint pos;
};

} // namespace

// Test data columns keep their values in QVariant, which needs these declarations, and they must
// stand outside the unnamed namespace. Vectors of MouseStep are covered by the declaration of the
// element.
Q_DECLARE_METATYPE(MouseStep)
Q_DECLARE_METATYPE(QCPRange)

class GraphDrawerTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row. The menu test relies on it to find no
    // Plots or Data folder, and the export test to count only its own files.
    void init() { TestEnv::resetAppDir(); }

    void constructionLeavesThreeUnlabelledGraphs()
    {
        PlotFixture f;
        QCOMPARE(f.plot.graphCount(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(f.plot.graph(i)->keyAxis(), f.plot.xAxis);
            QCOMPARE(f.plot.graph(i)->valueAxis(), f.plot.yAxis);
            QVERIFY(f.plot.graph(i)->data()->isEmpty());
        }
        QVERIFY(f.plot.legend->visible());
        QVERIFY(f.plot.xAxis->label().isEmpty());
        QVERIFY(f.plot.yAxis->label().isEmpty());
        // Dragging and zooming by the library stay enabled beside the drawer's own stretch with
        // the middle button.
        QVERIFY(f.plot.interactions().testFlag(QCP::iRangeDrag));
        QVERIFY(f.plot.interactions().testFlag(QCP::iRangeZoom));
        for (int s = 0; s < GraphDrawer::SeriesCount; ++s)
            QVERIFY(f.drawer.seriesAt(s).keys.isEmpty() && f.drawer.seriesAt(s).values.isEmpty());
    }

    // The expected series is the offset divided by two, valid from 0 to 11. An odd offset belongs
    // to the series of the register before it: 17 / 2 is 8.
    void seriesForRegister_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("expectedSeries");
        QTest::newRow("b-3") << -3 << -1;
        QTest::newRow("b-2") << -2 << -1;
        // Integer division rounds towards zero, so -1 / 2 is 0 and this register still counts as
        // the first series, while -2 / 2 is -1 and is refused.
        QTest::newRow("b-1 truncates to acceleration X") << -1 << 0;
        QTest::newRow("b") << 0 << 0;
        QTest::newRow("b+1") << 1 << 0;
        QTest::newRow("b+2 acceleration Y") << 2 << 1;
        QTest::newRow("b+6 acceleration M") << 6 << 3;
        QTest::newRow("b+8 velocity X") << 8 << 4;
        QTest::newRow("b+17 displacement X") << 17 << 8;
        QTest::newRow("b+22 displacement M") << 22 << 11;
        QTest::newRow("b+23") << 23 << 11;
        // 24 / 2 is 12, one past the last series.
        QTest::newRow("b+24") << 24 << -1;
        QTest::newRow("b+100") << 100 << -1;
    }
    void seriesForRegister()
    {
        QFETCH(int, offset);
        QFETCH(int, expectedSeries);
        QCustomPlot plot;
        GraphDrawer drawer(&plot, nullptr);
        // Two bases show that only the distance from the base matters.
        for (int base : {2, 1002}) {
            const PlotSeriesRef ref = drawer.seriesForRegister(base, base + offset);
            if (expectedSeries < 0) {
                QVERIFY(!ref.keys);
                QVERIFY(!ref.values);
            } else {
                // Compares addresses: the pointers must lead to the very vectors that seriesAt()
                // reports, not to copies. The cast only removes the const so that both sides have
                // one type.
                QCOMPARE(ref.keys, const_cast<QVector<double>*>(&drawer.seriesAt(expectedSeries).keys));
                QCOMPARE(ref.values, const_cast<QVector<double>*>(&drawer.seriesAt(expectedSeries).values));
            }
        }
    }

    void plotQuantity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("firstSeries");
        QTest::addColumn<QString>("label");
        QTest::newRow("acceleration") << QStringLiteral("Виброускорение") << 0 << AccelerationLabel;
        QTest::newRow("velocity") << QStringLiteral("Виброскорость") << 4 << VelocityLabel;
        QTest::newRow("displacement") << QStringLiteral("Виброперемещение") << 8 << DisplacementLabel;
        // Checks that case is ignored for Cyrillic letters too.
        QTest::newRow("displacement in capitals") << QStringLiteral("ВИБРОПЕРЕМЕЩЕНИЕ") << 8 << DisplacementLabel;
        // The velocity word stands first in the text, yet acceleration is expected, so the order
        // of the drawer's tests decides and not the order of the words.
        QTest::newRow("both, velocity first") << QStringLiteral("Скорость ускорения") << 0 << AccelerationLabel;
        // The quantity has to be found inside a longer text as well, here a file name.
        QTest::newRow("picture name") << QStringLiteral("График виброскорости [14-05, 15.12.2026].png") << 4
                                      << VelocityLabel;
    }
    void plotQuantity()
    {
        QFETCH(QString, text);
        QFETCH(int, firstSeries);
        QFETCH(QString, label);
        PlotFixture f;
        f.fillSeries();
        f.drawer.plotQuantity(text);
        QCOMPARE(f.plot.yAxis->label(), label);
        QCOMPARE(f.plot.xAxis->label(), QStringLiteral("Время T [с]"));
        const QStringList names{QStringLiteral("Ось X"), QStringLiteral("Ось Y"), QStringLiteral("Ось Z")};
        const QList<QColor> colours{Qt::blue, Qt::red, Qt::black};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(f.seriesShownBy(i), firstSeries + i);
            QCOMPARE(f.plot.graph(i)->dataCount(), 3);
            QCOMPARE(f.plot.graph(i)->name(), names[i]);
            QCOMPARE(f.plot.graph(i)->pen(), QPen(colours[i]));
        }
        compareRange(f.plot.xAxis->range(), 1, 3);
        // For velocity this is 401 to 603: the lowest value of series 4 and the highest of series
        // 6. Series 7, from 701 to 703, must not widen the fit.
        compareRange(f.plot.yAxis->range(), 100 * firstSeries + 1, 100 * (firstSeries + 2) + 3);
    }

    void plotQuantityWithoutAQuantityChangesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("other word") << QStringLiteral("Температура");
    }
    void plotQuantityWithoutAQuantityChangesNothing()
    {
        QFETCH(QString, text);
        PlotFixture f;
        f.fillSeries();
        f.drawer.plotQuantity(QStringLiteral("Виброскорость"));
        // A point more in every series, which a drawing would show.
        for (int s = 0; s < GraphDrawer::SeriesCount; ++s) {
            // Base 2 reaches the same series that fillSeries filled from base 1002.
            const PlotSeriesRef ref = f.drawer.seriesForRegister(2, 2 + 2 * s);
            ref.keys->append(4);
            ref.values->append(100 * s + 50);
        }
        // Ranges that no fit of this data would give, so any rescale shows up below.
        f.setRanges(QCPRange(-5, 5), QCPRange(-7, 7));
        f.drawer.plotQuantity(text);
        QCOMPARE(f.plot.yAxis->label(), VelocityLabel);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(f.seriesShownBy(i), 4 + i);
            // Three and not four: the graphs keep the points of the last drawing although the
            // series have grown since.
            QCOMPARE(f.plot.graph(i)->dataCount(), 3);
        }
        compareRange(f.plot.xAxis->range(), -5, 5);
        compareRange(f.plot.yAxis->range(), -7, 7);
    }

    void clearCanvasEmptiesSeriesAndGraphsAtOnce()
    {
        PlotFixture f;
        f.fillSeries();
        f.drawer.plotQuantity(QStringLiteral("Виброускорение"));
        // Lets the replot queued by the drawing happen now, so that the spy counts only what the
        // clear causes.
        QCoreApplication::processEvents();
        QSignalSpy replots(&f.plot, &QCustomPlot::afterReplot);
        // No drawing follows: plotting is off.
        f.drawer.clearCanvas();
        // No events were processed since the clear, so this replot came from within clearCanvas()
        // itself.
        QCOMPARE(replots.count(), 1);
        for (int s = 0; s < GraphDrawer::SeriesCount; ++s)
            QVERIFY(f.drawer.seriesAt(s).keys.isEmpty() && f.drawer.seriesAt(s).values.isEmpty());
        const QStringList names{QStringLiteral("Ось X"), QStringLiteral("Ось Y"), QStringLiteral("Ось Z")};
        const QList<QColor> colours{Qt::blue, Qt::red, Qt::black};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(f.plot.graph(i)->dataCount(), 0);
            QCOMPARE(f.plot.graph(i)->name(), names[i]);
            QCOMPARE(f.plot.graph(i)->pen(), QPen(colours[i]));
        }
        QCOMPARE(f.plot.yAxis->label(), AccelerationLabel);
        // Clearing removes points, not graphs: names, pens, the axis label and the three legend
        // items remain.
        QCOMPARE(f.plot.legend->itemCount(), 3);
    }

    void drawingAfterAClearShowsOnlyTheNewPoints()
    {
        PlotFixture f;
        f.fillSeries();
        f.drawer.plotQuantity(QStringLiteral("Виброускорение"));
        f.drawer.clearCanvas();
        // The pointers handed out before stay valid after the clear; more points than the
        // graph held before, with keys and values beyond the old ones.
        const PlotSeriesRef ref = f.drawer.seriesForRegister(2, 2);
        // Adds keys 9 to 12 with values 5 to 8, apart from the old keys 1 to 3, so a range or
        // point left over from before would be noticed.
        for (int key = 9; key < 13; ++key) {
            ref.keys->append(key);
            ref.values->append(key - 4);
        }
        f.drawer.plotQuantity(QStringLiteral("Виброускорение"));
        const auto data = f.plot.graph(0)->data();
        QCOMPARE(data->size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(data->at(i)->key, 9.0 + i);
            QCOMPARE(data->at(i)->value, 5.0 + i);
        }
        // These series got nothing after the clear, so their graphs must be empty and must not
        // affect the fit.
        QCOMPARE(f.plot.graph(1)->dataCount(), 0);
        QCOMPARE(f.plot.graph(2)->dataCount(), 0);
        compareRange(f.plot.xAxis->range(), 9, 12);
        compareRange(f.plot.yAxis->range(), 5, 8);
        // The next reply adds its point to those.
        ref.keys->append(13);
        // Lower than every value so far, so the fit has to move its lower end from 5 to 4 while
        // the upper end stays at 8.
        ref.values->append(4);
        f.drawer.plotQuantity(QStringLiteral("Виброускорение"));
        QCOMPARE(f.plot.graph(0)->dataCount(), 5);
        compareRange(f.plot.xAxis->range(), 9, 13);
        compareRange(f.plot.yAxis->range(), 4, 8);
    }

    void middleDragStretchesAboutTheCentre()
    {
        PlotFixture f;
        f.press({300, 200}, Qt::MiddleButton);
        QCOMPARE(f.plot.cursor().shape(), Qt::ClosedHandCursor);
        f.move({350, 200}, Qt::MiddleButton);
        // 50 pixels are 10 units at a range of 100, and both ends move outwards by that.
        compareRange(f.plot.xAxis->range(), -10, 110);
        // The second move converts with the range the first one widened.
        f.move({400, 200}, Qt::MiddleButton);
        // The range is now 120 wide, 0.24 units per pixel. The 100 pixels from the press make 24
        // units, applied to the range at the press: 0 - 24 and 100 + 24.
        compareRange(f.plot.xAxis->range(), -24, 124);
        f.move({300, 200}, Qt::MiddleButton);
        // Back at the pressed pixel the distance is 0, so the range of the press returns exactly,
        // with no error piled up by the moves between.
        compareRange(f.plot.xAxis->range(), 0, 100);
        compareRange(f.plot.yAxis->range(), 0, 100);
        f.release({300, 200}, Qt::MiddleButton);
        QCOMPARE(f.plot.cursor().shape(), Qt::ArrowCursor);
        // After the release a move must change nothing, wherever the pointer goes.
        f.move({450, 100}, Qt::NoButton);
        compareRange(f.plot.xAxis->range(), 0, 100);
    }

    void middleDragPerAxis_data()
    {
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<bool>("logarithmicX");
        QTest::addColumn<QCPRange>("x");
        QTest::addColumn<QCPRange>("y");
        // Pressed at (250, 200); 100 pixels down is a quarter of the vertical extent.
        QTest::newRow("straight down narrows y only") << QPoint(250, 300) << false << QCPRange(0, 100)
                                                    << QCPRange(25, 75);
        // 50 pixels left are -10 units and narrow x to 10..90; 100 pixels up are +25 units and
        // widen y to -25..125.
        QTest::newRow("up and left") << QPoint(200, 100) << false << QCPRange(10, 90) << QCPRange(-25, 125);
        QTest::newRow("logarithmic x is left alone") << QPoint(350, 300) << true << QCPRange(1, 100)
                                                     << QCPRange(25, 75);
    }
    void middleDragPerAxis()
    {
        QFETCH(QPoint, to);
        QFETCH(bool, logarithmicX);
        QFETCH(QCPRange, x);
        QFETCH(QCPRange, y);
        PlotFixture f;
        if (logarithmicX) {
            // A logarithmic axis cannot include 0, so its range starts at 1 here.
            f.plot.xAxis->setScaleType(QCPAxis::stLogarithmic);
            f.setRanges(QCPRange(1, 100), QCPRange(0, 100));
        }
        f.press({250, 200}, Qt::MiddleButton);
        f.move(to, Qt::MiddleButton);
        compareRange(f.plot.xAxis->range(), x.lower, x.upper);
        compareRange(f.plot.yAxis->range(), y.lower, y.upper);
    }

    void otherMouseInputLeavesTheAxes_data()
    {
        using Steps = QVector<MouseStep>;
        // The column's type must match the one given to QFETCH in the test below, hence the same
        // alias in both functions.
        QTest::addColumn<Steps>("steps");
        const QPoint a(300, 200);
        const QPoint b(350, 260);
        QTest::newRow("move without button") << Steps{{QEvent::MouseMove, Qt::NoButton, Qt::NoButton, b}};
        QTest::newRow("move with left held") << Steps{{QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, b}};
        // Qt sends a double click in place of the second press. It must not begin a stretch, even
        // when the following move reports the middle button as held.
        QTest::newRow("middle double click")
            << Steps{{QEvent::MouseButtonDblClick, Qt::MiddleButton, Qt::MiddleButton, a},
                     {QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, b}};
        // The last move claims the middle button is held although it was released, so a stretch
        // must depend on a press and not on the held buttons alone.
        QTest::newRow("after middle release")
            << Steps{{QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, a},
                     {QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, a},
                     {QEvent::MouseMove, Qt::NoButton, Qt::NoButton, b},
                     {QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, b}};
        // The move comes after the release, so the library's own drag with the left button has
        // nothing to do either.
        QTest::newRow("left press and release")
            << Steps{{QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, a},
                     {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, a},
                     {QEvent::MouseMove, Qt::NoButton, Qt::NoButton, b}};
    }
    void otherMouseInputLeavesTheAxes()
    {
        using Steps = QVector<MouseStep>;
        QFETCH(Steps, steps);
        PlotFixture f;
        for (const MouseStep& step : steps)
            f.mouse(step.type, step.pos, step.button, step.buttons);
        compareRange(f.plot.xAxis->range(), 0, 100);
        compareRange(f.plot.yAxis->range(), 0, 100);
    }

    void contextMenuOffersFourEntriesAndEscapeChangesNothing()
    {
        PlotFixture f;
        f.fillSeries();
        f.drawer.plotQuantity(QStringLiteral("Виброскорость"));
        // Differs from the fitted range, so an entry that restored the size by mistake would be
        // seen.
        f.setRanges(QCPRange(0, 100), QCPRange(0, 100));
        ModalAnswerer answerer;
        QStringList entries;
        QPoint menuPos;
        bool shortcutsEmpty = true;
        // Capturing by reference works because the answer runs during the right click below, while
        // these locals still exist.
        answerer.enqueue([&](QWidget* popup) {
            auto* menu = qobject_cast<QMenu*>(popup);
            QVERIFY(menu);
            QCOMPARE(menu->parentWidget(), &f.drawer);
            for (QAction* action : menu->actions()) {
                entries << action->text();
                shortcutsEmpty = shortcutsEmpty && action->shortcut().isEmpty();
            }
            menuPos = menu->pos();
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        f.rightClick({40, 30});
        QCOMPARE(entries, MenuEntries);
        QVERIFY(shortcutsEmpty);
        // The menu opens 10 pixels right of and below the click: (40, 30) gives (50, 40).
        QCOMPARE(menuPos, f.plot.mapToGlobal(QPoint(50, 40)));
        // The menu had the drawer as its parent; none may be left there, or each right click would
        // add another.
        QVERIFY(f.drawer.findChildren<QMenu*>().isEmpty());
        QVERIFY(answerer.messages().isEmpty());
        compareRange(f.plot.xAxis->range(), 0, 100);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(f.seriesShownBy(i), 4 + i);
        QCOMPARE(f.drawer.seriesAt(0).values.size(), 3);
        // Neither export may create its folder when the menu is dismissed.
        QVERIFY(!QDir(TestEnv::appPath(QStringLiteral("Plots"))).exists());
        QVERIFY(!QDir(TestEnv::appPath(QStringLiteral("Data"))).exists());
    }

    void restoreSizeFitsTheDataAfterAStretch()
    {
        PlotFixture f;
        f.fillSeries();
        f.drawer.plotQuantity(QStringLiteral("Виброускорение"));
        f.press({250, 200}, Qt::MiddleButton);
        f.move({400, 50}, Qt::MiddleButton);
        f.release({400, 50}, Qt::MiddleButton);
        // Makes sure the stretch took effect, or the fit below would prove nothing. The 150 pixels
        // are 0.6 of the width 2, so the lower end goes from 1 to 0.4.
        QVERIFY(f.plot.xAxis->range().lower < 1);
        ModalAnswerer answerer;
        chooseEntry(answerer, MenuEntries[2]);
        f.rightClick({40, 30});
        compareRange(f.plot.xAxis->range(), 1, 3);
        // Acceleration is drawn, so the fit runs from 1 in series 0 to 203 in series 2.
        compareRange(f.plot.yAxis->range(), 1, 203);
        QVERIFY(answerer.messages().isEmpty());
    }

    void rightClickDuringAStretchKeepsStretching()
    {
        PlotFixture f;
        f.press({300, 200}, Qt::MiddleButton);
        ModalAnswerer answerer;
        answerer.enqueue([](QWidget* popup) { popup->close(); });
        // Pressing and releasing the right button must neither end the stretch nor give it a new
        // starting point.
        f.rightClick({300, 200});
        f.move({350, 200}, Qt::MiddleButton);
        // The same result as without the right click: 50 pixels from the middle press make 10
        // units.
        compareRange(f.plot.xAxis->range(), -10, 110);
    }

    void clearEntryEmptiesSeriesAndGraphs()
    {
        PlotFixture f;
        f.fillSeries();
        f.drawer.plotQuantity(QStringLiteral("Виброперемещение"));
        ModalAnswerer answerer;
        chooseEntry(answerer, MenuEntries[3]);
        f.rightClick({40, 30});
        // Every series has to be emptied, not just the displacement ones being shown.
        for (int s = 0; s < GraphDrawer::SeriesCount; ++s)
            QVERIFY(f.drawer.seriesAt(s).values.isEmpty());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(f.plot.graph(i)->dataCount(), 0);
    }

    void drawingMatchesThePlainDrawing()
    {
        // Random replies, quantity changes, clears and redraws; after each drawing both plots
        // must show the same points, ranges, labels, pens and names.
        QCustomPlot fastPlot;
        // PlotFixture is not used here: both plots keep automatic margins and get the same size,
        // so that their pictures can be compared.
        GraphDrawer drawer(&fastPlot, nullptr);
        LiteralPlot literal;
        // The library sizes margins from its cache of tick labels drawn before, so pictures
        // compare only without that cache.
        for (QCustomPlot* plot : {&fastPlot, &literal.plot}) {
            plot->resize(640, 480);
            plot->setPlottingHint(QCP::phCacheLabels, false);
        }
        // The last two texts name no quantity, so drawing with them must leave both plots as they
        // were even while new replies arrive.
        const QStringList quantities{
            QStringLiteral("Виброускорение"), QStringLiteral("Виброскорость"), QStringLiteral("Виброперемещение"),
            QStringLiteral("ВИБРОСКОРОСТЬ"), QStringLiteral("Vibrovelocity"), QString()};
        QString quantity = quantities[0];
        // The fixed seed repeats the same steps in each run, so the step number in a failure
        // message can be reached again.
        QRandomGenerator random(90210);
        double key = 0;
        for (int step = 0; step < 600; ++step) {
            // Out of 100, 70 add a reply, 10 choose another quantity, 5 clear and 15 only draw
            // again.
            const int action = random.bounded(100);
            QString what;
            if (action < 70) {
                // Ticks without a request raise the poll count too; now and then a key that
                // does not rise, as no poll count gives, to take the library's sorting path.
                key = random.bounded(40) == 0 ? key - random.bounded(3) : key + 1 + random.bounded(3);
                // One reply in twenty covers only the first 1 to 11 series, since the upper bound
                // is exclusive. The series then differ in length.
                const int covered = random.bounded(20) == 0 ? random.bounded(1, 12) : 12;
                for (int s = 0; s < covered; ++s) {
                    const PlotSeriesRef ref = drawer.seriesForRegister(2, 2 + 2 * s);
                    ref.keys->append(key);
                    ref.values->append(sampleValue(random));
                }
                // Now and then more replies come before the next drawing.
                if (random.bounded(8) == 0)
                    continue;
                what = QStringLiteral("reply with %1 series").arg(covered);
            } else if (action < 80) {
                quantity = quantities[random.bounded(quantities.size())];
                what = QStringLiteral("quantity '%1'").arg(quantity);
            } else if (action < 85) {
                drawer.clearCanvas();
                literal.clear();
                what = QStringLiteral("clear");
                // Compared before the drawing below, which could otherwise cover up a clear that
                // left something behind.
                const QString afterClear = differences(fastPlot, literal.plot);
                QVERIFY2(afterClear.isEmpty(), qPrintable(QStringLiteral("step %1, %2: %3").arg(step).arg(what, afterClear)));
            } else {
                what = QStringLiteral("redraw");
            }
            drawer.plotQuantity(quantity);
            // Reads the drawer's own series, so both plots work from the same data and differ only
            // in how they draw it.
            literal.plotQuantity(drawer, quantity);
            // No events are processed in between, so the drawer's graphs and ranges must be up to
            // date as soon as plotQuantity() returns, even if its replot is still waiting.
            const QString found = differences(fastPlot, literal.plot);
            QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("step %1, %2: %3").arg(step).arg(what, found)));
            if (step % 50 == 0)
                QCOMPARE(fastPlot.toPixmap().toImage(), literal.plot.toPixmap().toImage());
        }
    }

    void burstOfDrawingsReplotsOnce()
    {
        PlotFixture f;
        // Gets rid of replots still waiting from the construction, which would be counted
        // otherwise.
        QCoreApplication::processEvents();
        QSignalSpy replots(&f.plot, &QCustomPlot::afterReplot);
        const PlotSeriesRef ref = f.drawer.seriesForRegister(2, 2);
        for (int i = 0; i < 50; ++i) {
            ref.keys->append(i);
            ref.values->append(i % 7);
            f.drawer.plotQuantity(QStringLiteral("Виброускорение"));
        }
        // Drawing only queues a replot; none may happen before events are processed.
        QCOMPARE(replots.count(), 0);
        QTRY_COMPARE(replots.count(), 1);
        QCoreApplication::processEvents();
        // Another pass through the events shows that no second replot was waiting behind the
        // first.
        QCOMPARE(replots.count(), 1);
        // Sharing one replot must not lose points: all 50 are in the graph.
        QCOMPARE(f.plot.graph(0)->dataCount(), 50);
    }

    void stretchRightAfterADrawingUsesItsLayout()
    {
        // With automatic margins the first drawing's labels and wide tick labels move the axis
        // rect; a stretch that starts before that drawing has reached the screen must convert
        // pixels as it would after it.
        auto stretch = [](bool drawnFirst, QCPRange* x, QCPRange* y) {
            QCustomPlot plot;
            GraphDrawer drawer(&plot, nullptr);
            plot.resize(500, 400);
            plot.show();
            QVERIFY(QTest::qWaitForWindowExposed(&plot));
            for (int s = 0; s < 3; ++s) {
                const PlotSeriesRef ref = drawer.seriesForRegister(2, 2 + 2 * s);
                for (int i = 0; i < 10; ++i) {
                    ref.keys->append(i);
                    // Values up to 123456 * 11 give wide tick labels, which is what makes the left
                    // margin grow.
                    ref.values->append(123456.0 * (i + s));
                }
            }
            drawer.plotQuantity(QStringLiteral("Виброускорение"));
            // This run lays out the new margins before the press; the other reaches the press with
            // the replot still queued.
            if (drawnFirst)
                plot.replot();
            auto send = [&plot](QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
                QMouseEvent event(type, QPointF(pos), QPointF(plot.mapToGlobal(pos)), button, buttons, Qt::NoModifier);
                QCoreApplication::sendEvent(&plot, &event);
            };
            send(QEvent::MouseButtonPress, {250, 200}, Qt::MiddleButton, Qt::MiddleButton);
            // Goes right and up, so both axes are stretched and both conversions are put to the
            // test.
            send(QEvent::MouseMove, {330, 140}, Qt::NoButton, Qt::MiddleButton);
            *x = plot.xAxis->range();
            *y = plot.yAxis->range();
        };
        QCPRange x, y, settledX, settledY;
        stretch(false, &x, &y);
        stretch(true, &settledX, &settledY);
        // Comparing the texts with 17 digits demands equality to the last bit, stricter than
        // compareRange.
        QCOMPARE(describe(x), describe(settledX));
        QCOMPARE(describe(y), describe(settledY));
    }

    void exportEntriesSaveAndConfirm_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("text");
        QTest::newRow("pictures")
            << MenuEntries[0] << QStringLiteral("Plots")
            << QStringLiteral("Текущие графики сохранены в папке Plots, находящейся в корневом пути программы.");
        QTest::newRow("data")
            << MenuEntries[1] << QStringLiteral("Data")
            << QStringLiteral("Измеряемые вибровеличины сохранены в папке Data, находящейся в корневом пути программы.");
    }
    void exportEntriesSaveAndConfirm()
    {
        QFETCH(QString, entry);
        QFETCH(QString, folder);
        QFETCH(QString, text);
        PlotFixture f;
        // No quantity is drawn first: the exports have to work from the series alone.
        f.fillSeries();
        ModalAnswerer answerer;
        chooseEntry(answerer, entry);
        f.rightClick({40, 30});
        // The confirmation was answered during the right click, so it is already recorded here,
        // and exactly one is expected.
        QCOMPARE(answerer.messages().size(), 1);
        QCOMPARE(answerer.messages().first().title, QStringLiteral("Успешно"));
        QCOMPARE(answerer.messages().first().text, text);
        // The folder was removed before this row, so all three files come from this export.
        QCOMPARE(QDir(TestEnv::appPath(folder)).entryList(QDir::Files).size(), 3);
    }
};

// Creates the QApplication that the widgets need and runs the slots. The moc output is included
// after it because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(GraphDrawerTest)
#include "tst_graphdrawer.moc"
