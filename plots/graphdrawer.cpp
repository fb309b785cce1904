#include "graphdrawer.h"

namespace {

struct Quantity
{
    int firstSeries;        // X; Y and Z follow, M is stored but never drawn
    QString axisLabel;
};

} // namespace

GraphDrawer::GraphDrawer(QCustomPlot* plot, QWidget* parent)
    : QWidget(parent)
    , plot(plot)
{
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
        chosen = {0, tr("СКЗ виброускорения A [м/с2]")};
    else if (quantity.contains(tr("скорост"), Qt::CaseInsensitive))
        chosen = {4, tr("СКЗ виброскорости V [мм/с]")};
    else if (quantity.contains(tr("перемещен"), Qt::CaseInsensitive))
        chosen = {8, tr("СКЗ виброперемещения S [мкм]")};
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
