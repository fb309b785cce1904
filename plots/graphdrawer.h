#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <array>

#include <qcustomplot.h>

class QMouseEvent;
class QTimer;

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

// Appends one CSV data row (without its line end) of a quantity's X, Y, Z and M series: the key
// of X with no decimals, then the four values with 8, as QString::number(v, 'f', n) writes them.
// A series with no entry at this row leaves its cell empty.
void appendCsvRow(QByteArray& out, const PlotSeries& x, const PlotSeries& y, const PlotSeries& z,
                  const PlotSeries& m, int row);

// Keeps the twelve measured series (acceleration, velocity, displacement on X, Y, Z, M),
// draws the X, Y and Z curves of one quantity on the plot widget it is given, answers the
// plot's mouse gestures and context menu, and exports the plots and the series.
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
    void exportDataTxt();
    void clearCanvas();
    void exportDataPng();

private slots:
    void slotMouseDoubleClick(QMouseEvent* event);
    void slotMouseRelease(QMouseEvent* event);
    void slotMousePress(QMouseEvent* event);
    void slotMouseMove(QMouseEvent* event);

private:
    struct TimeStamp
    {
        QString time;
        QString date;
    };
    static TimeStamp currentTimeStamp();

    // What one graph holds when it is known to be the first `count` points of a series in
    // ascending key order, with the ranges that QCPAxis::rescale would find over them.
    struct ShownSeries
    {
        int series = -1; // -1: the graph's points are not known to be such a prefix
        int count = 0;
        bool haveKeyRange = false;
        QCPRange keyRange;
        bool haveValueRange = false;
        QCPRange valueRange;

        void include(const PlotSeries& s, int from, int to);
    };

    void showSeries(int graph, int seriesIndex);
    void fitAxesToShownData();
    void fitAxis(QCPAxis* axis, bool keys);
    void requestReplot();
    void replotIfDue();
    void replotNow();

    void showContextMenu(const QPoint& pos);
    void restoreSize();
    bool writeCsv(const QString& path, int firstSeries, bool withHeader) const;
    void reportExport(const QStringList& failedFiles, const QString& successText);

    bool dragActive = false;
    QCPRange dragStartXRange{0, 0};
    QCPRange dragStartYRange{0, 0};
    QPoint dragStartPos{0, 0};
    QCustomPlot* plot;
    std::array<PlotSeries, SeriesCount> series;

    std::array<ShownSeries, 3> shown;
    // Belongs to the plot, so that a drawing still due goes with it.
    QTimer* replotTimer = nullptr;
    QElapsedTimer drawClock;
    qint64 nextReplotAtMs = 0;
};
