#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "terminal/PlotData.h"
#include "terminal/PlotLineReader.h"

class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QTimer;
class QToolButton;
class QValueAxis;

// The graph beside the terminal: draws the numbers of the lines the board prints, scrolling
// through the newest lines, with a legend that shows and hides a series when clicked, a pause
// that freezes the drawing while the data goes on being kept, and a clear.
class TPlotView : public QWidget
{
    Q_OBJECT
public:
    // Drawing waits at least this long after the last drawing, however often output arrives.
    static constexpr int DrawInterval = 100;

    explicit TPlotView(QWidget *AParent = nullptr);
    ~TPlotView() override;

    // Takes display text as the terminal appends it; while the view is hidden the data is kept
    // and drawn once it is shown again.
    void AppendOutput(const std::string &AText);
    // Forgets the data and empties the graph.
    void Clear();
    bool Paused() const;
    void SetPaused(bool APaused);

    const TPlotData &Data() const;
    // The chart's series, one for each of the data's series drawn so far.
    const std::vector<QLineSeries *> &Lines() const;
    QChart &Chart() const;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void do_CreateLayout();
    void do_Draw();
    void do_AddLine(const std::string &AName);
    void do_ToggleLine(QLineSeries &ALine);
    void do_ShowNote();

    TPlotLineReader FReader;
    TPlotData FData;
    QChart *FChart;
    QChartView *FChartView;
    QValueAxis *FAxisX;
    QValueAxis *FAxisY;
    QToolButton *FbtPause;
    QToolButton *FbtClear;
    QLabel *FlbPlotNote;
    QTimer *FDrawTimer;
    std::vector<QLineSeries *> FLines;
};
