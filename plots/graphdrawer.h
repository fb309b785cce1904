#pragma once

#include <QPoint>
#include <QVector>
#include <QWidget>

#include <array>

#include <qcustomplot.h>

// One measured channel: poll counts and the values measured at them, growing together.
struct PlotSeries
{
    QVector<double> keys;
    QVector<double> values;
};

// Where a register's float goes: both vectors of one series, or two null pointers.
struct PlotSeriesRef
{
    QVector<double>* keys = nullptr;
    QVector<double>* values = nullptr;
};

// Keeps the twelve measured series (acceleration, velocity, displacement on X, Y, Z, M)
// and draws the X, Y and Z curves of one quantity on the plot widget it is given.
class GraphDrawer : public QWidget
{
    Q_OBJECT

public:
    static constexpr int SeriesCount = 12;

    GraphDrawer(QCustomPlot* plot, QWidget* parent);
    ~GraphDrawer() override;

    PlotSeriesRef seriesForRegister(int base, int address);
    void plotQuantity(QString quantity);

    const PlotSeries& seriesAt(int index) const { return series[static_cast<size_t>(index)]; }

public slots:
    void clearCanvas();

private:
    bool dragActive = false;
    QCPRange dragStartXRange{0, 0};
    QCPRange dragStartYRange{0, 0};
    QPoint dragStartPos{0, 0};
    QCustomPlot* plot;
    std::array<PlotSeries, SeriesCount> series;
};
