#include "graphdrawer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTextStream>
#include <QTime>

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

QString cell(const QVector<double>& column, int row, int precision)
{
    return row < column.size() ? QString::number(column[row], 'f', precision) : QString();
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

} // namespace

QString csvRow(const PlotSeries& x, const PlotSeries& y, const PlotSeries& z, const PlotSeries& m, int row)
{
    return QStringList{cell(x.keys, row, 0), cell(x.values, row, 8), cell(y.values, row, 8),
                       cell(z.values, row, 8), cell(m.values, row, 8)}
        .join(QLatin1Char(','));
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
    for (int axis = 0; axis < 3; ++axis) {
        const PlotSeries& s = series[static_cast<size_t>(chosen.firstSeries + axis)];
        plot->graph(axis)->setData(s.keys, s.values, false);
    }
    plot->xAxis->setLabel(tr("Время T [с]"));
    plot->graph(0)->setPen(QPen(Qt::blue));
    plot->graph(0)->setName(tr("Ось X"));
    plot->graph(1)->setPen(QPen(Qt::red));
    plot->graph(1)->setName(tr("Ось Y"));
    plot->graph(2)->setPen(QPen(Qt::black));
    plot->graph(2)->setName(tr("Ось Z"));
    plot->rescaleAxes(false);
    plot->replot(QCustomPlot::rpRefreshHint);
}

void GraphDrawer::clearCanvas()
{
    for (PlotSeries& s : series) {
        s.keys.clear();
        s.values.clear();
    }
    plot->replot(QCustomPlot::rpRefreshHint);
    plot->update();
}

void GraphDrawer::slotMousePress(QMouseEvent* event)
{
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
    plot->replot(QCustomPlot::rpRefreshHint);
}

void GraphDrawer::slotMouseRelease(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        showContextMenu(event->pos());
    } else if (event->button() == Qt::MiddleButton) {
        plot->setCursor(Qt::ArrowCursor);
        dragActive = false;
    }
}

void GraphDrawer::slotMouseDoubleClick(QMouseEvent* /*event*/)
{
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
    plot->replot(QCustomPlot::rpRefreshHint);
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
    for (const QString& name : names) {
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
        if (!writeCsv(folder + QLatin1Char('/') + file.name, file.firstSeries, file.withHeader))
            failed << file.name;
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
    QTextStream out(&file);
    if (withHeader)
        out << "time,X,Y,Z,M\n";
    for (int row = 0; row < z.values.size(); ++row)
        out << csvRow(x, y, z, m, row) << '\n';
    out.flush();
    const bool streamed = out.status() == QTextStream::Ok;
    file.close();
    return streamed && file.error() == QFileDevice::NoError;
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
