#include "graphdrawer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTime>
#include <QTimer>

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

struct Quantity
{
    int firstSeries = 0;    // X; Y and Z follow, M is stored but never drawn
    QString axisLabel;
};

constexpr int AccelerationSeries = 0;
constexpr int VelocitySeries = 4;
constexpr int DisplacementSeries = 8;

// The context menu's top-left corner sits this far right of and below the pointer.
const QPoint MenuOffset(10, 10);

// While replies stream in, a drawing waits at least a display frame after the previous one
// and at least this many times as long as that one took, so that drawing takes about
// 1/DrawingShareDivisor of the GUI thread at most however many points the curves hold; but
// never longer than MaxReplotDelayMs.
constexpr qint64 FrameMs = 16;
constexpr qint64 DrawingShareDivisor = 20;
constexpr qint64 MaxReplotDelayMs = 1000;

// The CSV files are written in pieces of about this size.
constexpr int CsvChunkBytes = 1 << 20;

constexpr quint32 powerOfTen(int n)
{
    return n == 0 ? 1 : 10 * powerOfTen(n - 1);
}

const char DigitPairs[] = "0001020304050607080910111213141516171819"
                          "2021222324252627282930313233343536373839"
                          "4041424344454647484950515253545556575859"
                          "6061626364656667686970717273747576777879"
                          "8081828384858687888990919293949596979899";

// A number as QString::number(v, 'f', Decimals) writes it: Qt rounds the exact binary value
// half away from zero and puts a minus sign before every negative value but -0. `exact` is
// false where this cannot be decided cheaply (near a rounding tie, at 1e15 and beyond, not
// finite); such values are left to Qt. The fraction of |v| is exact and its product with
// 10^Decimals is off by at most half an ulp, so unless that product lies within an ulp of a
// half it rounds as the exact value does.
struct FixedPoint
{
    quint64 whole = 0;
    quint32 decimals = 0;
    bool negative = false;
    bool exact = false;
};

template <int Decimals>
Q_ALWAYS_INLINE FixedPoint toFixed(double v)
{
    constexpr quint32 scale = powerOfTen(Decimals);
    FixedPoint f;
    const double magnitude = std::fabs(v);
    const bool inRange = magnitude < 1e15;
    const double m = inRange ? magnitude : 0.0;
    // Signed conversions: one instruction each, and the values fit.
    const auto whole = qint64(m);
    const double scaled = (m - double(whole)) * double(scale);
    const auto truncated = qint32(scaled);
    const double fraction = scaled - double(truncated);
    const quint32 decimals = quint32(truncated) + (fraction > 0.5 ? 1 : 0);
    const bool carry = decimals == scale;
    f.whole = quint64(whole) + (carry ? 1 : 0);
    f.decimals = carry ? 0 : decimals;
    f.negative = v < 0;
    f.exact = inRange && std::fabs(fraction - 0.5) > scaled * 0x1p-52;
    return f;
}

Q_ALWAYS_INLINE char* writeWhole(char* out, quint64 n)
{
    if (n < 10) {
        *out = char('0' + n);
        return out + 1;
    }
    if (n < 100) {
        std::memcpy(out, DigitPairs + 2 * n, 2);
        return out + 2;
    }
    return std::to_chars(out, out + 20, n).ptr;
}

template <int Decimals>
Q_ALWAYS_INLINE char* writeFixed(char* out, const FixedPoint& f)
{
    if (f.negative)
        *out++ = '-';
    out = writeWhole(out, f.whole);
    if (Decimals == 8) {
        *out++ = '.';
        const quint32 high = f.decimals / 10000;
        const quint32 low = f.decimals % 10000;
        std::memcpy(out, DigitPairs + 2 * (high / 100), 2);
        std::memcpy(out + 2, DigitPairs + 2 * (high % 100), 2);
        std::memcpy(out + 4, DigitPairs + 2 * (low / 100), 2);
        std::memcpy(out + 6, DigitPairs + 2 * (low % 100), 2);
        out += 8;
    }
    return out;
}

QString programFolder(const char* name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

void ensureFolder(const QString& path)
{
    QDir dir(path);
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
}

// The name itself when it is free, else the first free one of the name with " (2)", " (3)", …
// before its extension. The extension begins at the last dot, as the time stamps hold dots too.
QString firstFreeName(const QString& name, const std::function<bool(const QString&)>& taken)
{
    if (!taken(name))
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    for (int copy = 2;; ++copy) {
        const QString candidate = base + QStringLiteral(" (") + QString::number(copy) + QLatin1Char(')') + extension;
        if (!taken(candidate))
            return candidate;
    }
}

// A name in the folder that no earlier export's file holds, so that no export replaces
// another. A folder in the way is not a file: the save into it fails and is reported.
QString unusedFileName(const QString& folder, const QString& name)
{
    return firstFreeName(name, [&folder](const QString& candidate) {
        const QFileInfo info(folder + QLatin1Char('/') + candidate);
        return info.exists() && !info.isDir();
    });
}

template <int Decimals>
void appendCell(QByteArray& out, const QVector<double>& column, int row)
{
    if (row >= column.size())
        return;
    const FixedPoint f = toFixed<Decimals>(column[row]);
    if (!f.exact) {
        out += QString::number(column[row], 'f', Decimals).toLatin1();
        return;
    }
    char text[32];
    out.append(text, int(writeFixed<Decimals>(text, f) - text));
}

// Whether the keys rise strictly from index from - 1 (from 0 when from is 0) up to index to.
bool strictlyAscending(const QVector<double>& keys, int from, int to)
{
    for (int i = qMax(from, 1); i < to; ++i) {
        if (!(keys[i - 1] < keys[i]))
            return false;
    }
    return true;
}

// A row with a cell missing or left to Qt.
void appendCsvRowByCells(QByteArray& out, const PlotSeries& x, const PlotSeries& y, const PlotSeries& z,
                         const PlotSeries& m, int row)
{
    appendCell<0>(out, x.keys, row);
    out += ',';
    appendCell<8>(out, x.values, row);
    out += ',';
    appendCell<8>(out, y.values, row);
    out += ',';
    appendCell<8>(out, z.values, row);
    out += ',';
    appendCell<8>(out, m.values, row);
}

} // namespace

void appendCsvRow(QByteArray& out, const PlotSeries& x, const PlotSeries& y, const PlotSeries& z,
                  const PlotSeries& m, int row)
{
    if (row >= x.keys.size() || row >= x.values.size() || row >= y.values.size() || row >= z.values.size()
        || row >= m.values.size()) {
        appendCsvRowByCells(out, x, y, z, m, row);
        return;
    }
    // The five cells are decided before any is written, so that the work on them can overlap.
    const FixedPoint key = toFixed<0>(x.keys[row]);
    const FixedPoint vx = toFixed<8>(x.values[row]);
    const FixedPoint vy = toFixed<8>(y.values[row]);
    const FixedPoint vz = toFixed<8>(z.values[row]);
    const FixedPoint vm = toFixed<8>(m.values[row]);
    if (!(key.exact && vx.exact && vy.exact && vz.exact && vm.exact)) {
        appendCsvRowByCells(out, x, y, z, m, row);
        return;
    }
    // Five cells of at most 1 + 15 + 1 + 8 characters and four commas.
    char text[5 * 25 + 4];
    char* end = writeFixed<0>(text, key);
    *end++ = ',';
    end = writeFixed<8>(end, vx);
    *end++ = ',';
    end = writeFixed<8>(end, vy);
    *end++ = ',';
    end = writeFixed<8>(end, vz);
    *end++ = ',';
    end = writeFixed<8>(end, vm);
    out.append(text, int(end - text));
}

GraphDrawer::GraphDrawer(QCustomPlot* plot, QWidget* parent)
    : QWidget(parent)
    , plot(plot)
{
    connect(plot, &QCustomPlot::mouseMove, this, &GraphDrawer::slotMouseMove);
    connect(plot, &QCustomPlot::mouseDoubleClick, this, &GraphDrawer::slotMouseDoubleClick);
    connect(plot, &QCustomPlot::mousePress, this, &GraphDrawer::slotMousePress);
    connect(plot, &QCustomPlot::mouseRelease, this, &GraphDrawer::slotMouseRelease);
    for (int i = 0; i < 3; ++i)
        plot->addGraph(nullptr, nullptr);
    plot->legend->setVisible(true);
    plot->setInteraction(QCP::iRangeDrag, true);
    plot->setInteraction(QCP::iRangeZoom, true);

    // The wheel zoom is the library's own; bring a due drawing forward for it like the others.
    connect(plot, &QCustomPlot::mouseWheel, this, &GraphDrawer::replotIfDue);
    replotTimer = new QTimer(plot);
    replotTimer->setSingleShot(true);
    connect(replotTimer, &QTimer::timeout, this, &GraphDrawer::replotNow);
    drawClock.start();
}

GraphDrawer::~GraphDrawer() = default;

PlotSeriesRef GraphDrawer::seriesForRegister(int base, int address)
{
    // Integer division truncates toward zero, so base - 1 still maps to series 0.
    const int k = (address - base) / 2;
    if (k < 0 || k >= SeriesCount)
        return {};
    PlotSeries& s = series[static_cast<size_t>(k)];
    return {&s.keys, &s.values};
}

void GraphDrawer::plotQuantity(QString quantity)
{
    Quantity chosen;
    if (quantity.contains(tr("ускорен"), Qt::CaseInsensitive))
        chosen = {AccelerationSeries, tr("СКЗ виброускорения A [м/с2]")};
    else if (quantity.contains(tr("скорост"), Qt::CaseInsensitive))
        chosen = {VelocitySeries, tr("СКЗ виброскорости V [мм/с]")};
    else if (quantity.contains(tr("перемещен"), Qt::CaseInsensitive))
        chosen = {DisplacementSeries, tr("СКЗ виброперемещения S [мкм]")};
    else
        return;

    plot->yAxis->setLabel(chosen.axisLabel);
    for (int axis = 0; axis < 3; ++axis)
        showSeries(axis, chosen.firstSeries + axis);
    plot->xAxis->setLabel(tr("Время T [с]"));
    plot->graph(0)->setPen(QPen(Qt::blue));
    plot->graph(0)->setName(tr("Ось X"));
    plot->graph(1)->setPen(QPen(Qt::red));
    plot->graph(1)->setName(tr("Ось Y"));
    plot->graph(2)->setPen(QPen(Qt::black));
    plot->graph(2)->setName(tr("Ось Z"));
    fitAxesToShownData();
    requestReplot();
}

// Gives the graph the series' points. Poll counts only grow, so the graph usually holds the
// start of the same series already and only the new points are added; a series whose keys do
// not rise strictly is handed over whole, to be sorted by the library as it always was.
void GraphDrawer::showSeries(int graph, int seriesIndex)
{
    const PlotSeries& s = series[static_cast<size_t>(seriesIndex)];
    const int n = qMin(s.keys.size(), s.values.size());
    ShownSeries& state = shown[static_cast<size_t>(graph)];
    QCPGraph* g = plot->graph(graph);
    const bool continues = state.series == seriesIndex && state.count <= n && g->dataCount() == state.count;
    if (continues && strictlyAscending(s.keys, state.count, n)) {
        if (n > state.count) {
            const int added = n - state.count;
            g->addData(s.keys.mid(state.count, added), s.values.mid(state.count, added), true);
            state.include(s, state.count, n);
        }
        return;
    }
    state = ShownSeries();
    if (strictlyAscending(s.keys, 0, n)) {
        g->setData(s.keys, s.values, true);
        state.series = seriesIndex;
        state.include(s, 0, n);
    } else {
        g->setData(s.keys, s.values, false);
    }
}

// The ranges over points [from, to) taken into account the way QCPDataContainer finds them:
// keys from the first to the last point with a value, values without NaN, the first of equal
// extremes kept.
void GraphDrawer::ShownSeries::include(const PlotSeries& s, int from, int to)
{
    for (int i = from; i < to; ++i) {
        const double value = s.values[i];
        if (qIsNaN(value))
            continue;
        const double key = s.keys[i];
        if (!haveKeyRange)
            keyRange.lower = key;
        keyRange.upper = key;
        haveKeyRange = true;
        if (value < valueRange.lower || !haveValueRange)
            valueRange.lower = value;
        if (value > valueRange.upper || !haveValueRange)
            valueRange.upper = value;
        haveValueRange = true;
    }
    count = to;
}

// rescaleAxes(false) without scanning every point: the key and value ranges of the graphs
// whose points are known come from their running ranges.
void GraphDrawer::fitAxesToShownData()
{
    const bool linear = plot->xAxis->scaleType() == QCPAxis::stLinear && plot->yAxis->scaleType() == QCPAxis::stLinear;
    if (!linear || plot->plottableCount() != 3) {
        plot->rescaleAxes(false);
        return;
    }
    fitAxis(plot->xAxis, true);
    fitAxis(plot->yAxis, false);
}

// As QCPAxis::rescale does it for one axis, over the three graphs in their order.
void GraphDrawer::fitAxis(QCPAxis* axis, bool keys)
{
    QCPRange newRange;
    bool haveRange = false;
    for (int i = 0; i < 3; ++i) {
        const ShownSeries& state = shown[static_cast<size_t>(i)];
        bool found = false;
        QCPRange range;
        if (state.series >= 0) {
            found = keys ? state.haveKeyRange : state.haveValueRange;
            range = keys ? state.keyRange : state.valueRange;
        } else if (keys) {
            range = plot->graph(i)->getKeyRange(found, QCP::sdBoth);
        } else {
            range = plot->graph(i)->getValueRange(found, QCP::sdBoth);
        }
        if (!found)
            continue;
        if (haveRange)
            newRange.expand(range);
        else
            newRange = range;
        haveRange = true;
    }
    if (!haveRange)
        return;
    if (!QCPRange::validRange(newRange)) {
        // Constant data: keep the present width, centred on the data.
        const double center = (newRange.lower + newRange.upper) * 0.5;
        newRange.lower = center - axis->range().size() / 2.0;
        newRange.upper = center + axis->range().size() / 2.0;
    }
    axis->setRange(newRange);
}

// A burst of replies costs one drawing: the next one comes with the next pass of the event
// loop, or later when the previous drawing was recent or slow (see DrawingShareDivisor).
void GraphDrawer::requestReplot()
{
    if (replotTimer->isActive())
        return;
    replotTimer->start(int(qBound<qint64>(0, nextReplotAtMs - drawClock.elapsed(), MaxReplotDelayMs)));
}

void GraphDrawer::replotIfDue()
{
    if (replotTimer->isActive())
        replotNow();
}

void GraphDrawer::replotNow()
{
    replotTimer->stop();
    const qint64 started = drawClock.elapsed();
    plot->replot(QCustomPlot::rpRefreshHint);
    const auto took = qint64(std::ceil(plot->replotTime(false)));
    nextReplotAtMs = started + qMax(FrameMs, DrawingShareDivisor * took);
}

void GraphDrawer::clearCanvas()
{
    for (PlotSeries& s : series) {
        s.keys.clear();
        s.values.clear();
    }
    // The graphs go empty at once, also when no drawing follows (plotting off, link closed);
    // the next drawing then starts their series afresh from the points that come after this.
    for (int graph = 0; graph < 3; ++graph) {
        plot->graph(graph)->data()->clear();
        shown[static_cast<size_t>(graph)] = ShownSeries();
    }
    replotNow();
    plot->update();
}

// A drawing that is still due would lay the plot out anew; the mouse slots bring it forward
// so that pixel positions convert with the layout of what is shown. The library handles the
// mouse only after these signals.
void GraphDrawer::slotMousePress(QMouseEvent* event)
{
    replotIfDue();
    if (event->button() != Qt::MiddleButton)
        return;
    plot->setCursor(Qt::ClosedHandCursor);
    dragStartPos = event->pos();
    dragActive = true;
    QCPAxisRect* rect = plot->axisRect(0);
    dragStartXRange = rect->rangeDragAxis(Qt::Horizontal)->range();
    dragStartYRange = rect->rangeDragAxis(Qt::Vertical)->range();
}

void GraphDrawer::slotMouseMove(QMouseEvent* event)
{
    replotIfDue();
    if (!dragActive)
        return;
    QCPAxisRect* rect = plot->axisRect(0);
    QCPAxis* horizontal = rect->rangeDragAxis(Qt::Horizontal);
    QCPAxis* vertical = rect->rangeDragAxis(Qt::Vertical);
    const QPoint pos = event->pos();
    // Both bounds move by the same amount in opposite directions, so the centre stays put.
    // The conversion uses the range that earlier moves of this drag have already changed.
    if (plot->xAxis->scaleType() == QCPAxis::stLinear) {
        const double d = horizontal->pixelToCoord(dragStartPos.x()) - horizontal->pixelToCoord(pos.x());
        horizontal->setRange(dragStartXRange.lower + d, dragStartXRange.upper - d);
    }
    if (plot->yAxis->scaleType() == QCPAxis::stLinear) {
        const double d = vertical->pixelToCoord(dragStartPos.y()) - vertical->pixelToCoord(pos.y());
        vertical->setRange(dragStartYRange.lower + d, dragStartYRange.upper - d);
    }
    replotNow();
}

void GraphDrawer::slotMouseRelease(QMouseEvent* event)
{
    replotIfDue();
    if (event->button() == Qt::RightButton) {
        showContextMenu(event->pos());
    } else if (event->button() == Qt::MiddleButton) {
        plot->setCursor(Qt::ArrowCursor);
        dragActive = false;
    }
}

void GraphDrawer::slotMouseDoubleClick(QMouseEvent* /*event*/)
{
    replotIfDue();
}

void GraphDrawer::showContextMenu(const QPoint& pos)
{
    QMenu menu(this);
    menu.addAction(tr("Сохранить графики в .png"), this, &GraphDrawer::exportDataPng);
    menu.addAction(tr("Сохранить данные в .csv"), this, &GraphDrawer::exportDataTxt);
    QAction* restore = menu.addAction(tr("Восстановить размер"));
    restore->setShortcut(QKeySequence());
    connect(restore, &QAction::triggered, this, &GraphDrawer::restoreSize);
    menu.addAction(tr("Очистить график"), this, &GraphDrawer::clearCanvas);
    menu.exec(plot->mapToGlobal(pos + MenuOffset));
}

void GraphDrawer::restoreSize()
{
    plot->rescaleAxes(false);
    replotNow();
}

GraphDrawer::TimeStamp GraphDrawer::currentTimeStamp()
{
    TimeStamp stamp;
    stamp.time = QTime::currentTime().toString(QStringLiteral("HH-mm"));
    stamp.date = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy"));
    return stamp;
}

void GraphDrawer::exportDataPng()
{
    const QString folder = programFolder("Plots");
    ensureFolder(folder);
    const TimeStamp stamp = currentTimeStamp();
    const QStringList names{
        tr("График виброускорения [%1, %2].png").arg(stamp.time, stamp.date),
        tr("График виброскорости [%1, %2].png").arg(stamp.time, stamp.date),
        tr("График виброперемещения [%1, %2].png").arg(stamp.time, stamp.date),
    };
    QStringList failed;
    for (const QString& stampedName : names) {
        const QString name = unusedFileName(folder, stampedName);
        // Each picture's name names its quantity, so it selects what the plot shows.
        plotQuantity(name);
        if (!plot->savePng(folder + QLatin1Char('/') + name, 0, 0, 1.0, -1, 96, QCP::ruDotsPerInch))
            failed << name;
    }
    reportExport(failed, tr("Текущие графики сохранены в папке Plots, находящейся в корневом пути программы."));
}

void GraphDrawer::exportDataTxt()
{
    const TimeStamp stamp = currentTimeStamp();
    struct DataFile
    {
        QString name;
        int firstSeries;
        bool withHeader;
    };
    const DataFile files[] = {
        {tr("Vibroacceleration [%1, %2].csv").arg(stamp.time, stamp.date), AccelerationSeries, true},
        {tr("Vibrovelocity [%1, %2].csv").arg(stamp.time, stamp.date), VelocitySeries, false},
        {tr("Vibrodisplacement [%1, %2].csv").arg(stamp.time, stamp.date), DisplacementSeries, false},
    };
    const QString folder = programFolder("Data");
    ensureFolder(folder);
    QStringList failed;
    for (const DataFile& file : files) {
        const QString name = unusedFileName(folder, file.name);
        if (!writeCsv(folder + QLatin1Char('/') + name, file.firstSeries, file.withHeader))
            failed << name;
    }
    reportExport(failed, tr("Измеряемые вибровеличины сохранены в папке Data, находящейся в корневом пути программы."));
}

bool GraphDrawer::writeCsv(const QString& path, int firstSeries, bool withHeader) const
{
    QFile file(path);
    // Text mode writes each line feed as the platform's line end.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const PlotSeries& x = seriesAt(firstSeries);
    const PlotSeries& y = seriesAt(firstSeries + 1);
    const PlotSeries& z = seriesAt(firstSeries + 2);
    const PlotSeries& m = seriesAt(firstSeries + 3);
    QByteArray chunk;
    chunk.reserve(CsvChunkBytes + 1024);
    if (withHeader)
        chunk += "time,X,Y,Z,M\n";
    bool written = true;
    for (int row = 0; row < z.values.size() && written; ++row) {
        appendCsvRow(chunk, x, y, z, m, row);
        chunk += '\n';
        if (chunk.size() >= CsvChunkBytes) {
            written = file.write(chunk) == chunk.size();
            chunk.truncate(0);
        }
    }
    if (written && !chunk.isEmpty())
        written = file.write(chunk) == chunk.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

void GraphDrawer::reportExport(const QStringList& failedFiles, const QString& successText)
{
    if (failedFiles.isEmpty()) {
        QMessageBox::information(this, tr("Успешно"), successText);
        return;
    }
    for (const QString& name : failedFiles)
        QMessageBox::warning(this, tr("Ошибка"), tr("Не удалось сохранить файл %1").arg(name));
}
