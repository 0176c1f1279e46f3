/*
 * Display text goes through TPlotLineReader into TPlotData, and the data is drawn into a QChart
 * with one QLineSeries per data series. The lines are created in the order the series first
 * appear, so FLines[i] always matches Series()[i]. AppendOutput only keeps data and arms a
 * single-shot timer, so drawing is batched; showing the view, toggling pause, clicking a legend
 * entry and clearing draw at once. While paused, do_Draw only refreshes the note, and the data
 * goes on being kept. The x axis follows the newest Window lines, and the y axis fits the shown
 * series.
 */
#include "terminal/PlotView.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <limits>

#include "core/MultiLanguage.h"

namespace {

// The x axis spans at least this many lines, so that the first points do not fill it edge to edge.
constexpr double LeastSpanX = 10;
constexpr int BarHeight = 24;
constexpr int ChartFontPixels = 10;

} // namespace

TPlotView::TPlotView(QWidget *AParent)
    : QWidget(AParent), FChart(new QChart), FChartView(new QChartView(FChart, this)), FAxisX(new QValueAxis),
      FAxisY(new QValueAxis), FbtPause(new QToolButton(this)), FbtClear(new QToolButton(this)),
      FlbPlotNote(new QLabel(this)), FDrawTimer(new QTimer(this))
{
    do_CreateLayout();
    FDrawTimer->setSingleShot(true);
    FDrawTimer->setInterval(DrawInterval);
    connect(FDrawTimer, &QTimer::timeout, this, &TPlotView::do_Draw);
    // Pausing cancels a pending draw, so nothing changes on screen after the pause; do_Draw then
    // only shows the paused note. Unpausing draws at once, catching up with all data kept while
    // paused.
    connect(FbtPause, &QToolButton::toggled, this, [this](bool APaused) {
        if (APaused)
            FDrawTimer->stop();
        do_Draw();
    });
    connect(FbtClear, &QToolButton::clicked, this, &TPlotView::Clear);
    // The first draw, with no data yet, shows the hint note and sets the default axis ranges.
    do_Draw();
}

TPlotView::~TPlotView() = default;

void TPlotView::do_CreateLayout()
{
    FbtPause->setObjectName(QStringLiteral("btPlotPause"));
    FbtPause->setText(QStringLiteral("일시 정지"));
    FbtPause->setCheckable(true);
    FbtClear->setObjectName(QStringLiteral("btPlotClear"));
    FbtClear->setText(QStringLiteral("지우기"));
    FlbPlotNote->setObjectName(QStringLiteral("lbPlotNote"));
    // A long note is cut rather than widening the graph; its tooltip holds it whole.
    FlbPlotNote->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *Bar = new QHBoxLayout;
    Bar->setContentsMargins(4, 0, 4, 0);
    for (QToolButton *Button : {FbtPause, FbtClear}) {
        Button->setAutoRaise(true);
        Button->setFixedHeight(BarHeight);
        Bar->addWidget(Button);
    }
    Bar->addWidget(FlbPlotNote, 1);

    QFont ChartFont = font();
    ChartFont.setPixelSize(ChartFontPixels);
    FChart->setMargins(QMargins(0, 0, 0, 0));
    FChart->layout()->setContentsMargins(0, 0, 0, 0);
    FChart->setBackgroundRoundness(0);
    FChart->legend()->setAlignment(Qt::AlignRight);
    FChart->legend()->setFont(ChartFont);
    // The axes are added to the chart before any series exists; do_AddLine attaches each new line
    // to both.
    for (QValueAxis *Axis : {FAxisX, FAxisY}) {
        Axis->setLabelsFont(ChartFont);
        FChart->addAxis(Axis, Axis == FAxisX ? Qt::AlignBottom : Qt::AlignLeft);
    }
    // The x values are line counts, so whole numbers suffice.
    FAxisX->setLabelFormat(QStringLiteral("%d"));
    FAxisY->setLabelFormat(QStringLiteral("%.4g"));
    FChartView->setObjectName(QStringLiteral("PlotChart"));
    FChartView->setMinimumSize(160, 100);

    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addLayout(Bar);
    Layout->addWidget(FChartView, 1);
}

void TPlotView::AppendOutput(const std::string &AText)
{
    // Only completed data lines come back; text that ends mid-line waits in the reader for the
    // next call.
    const std::vector<std::vector<TPlotValue>> Lines = FReader.Read(AText);
    if (Lines.empty())
        return;
    for (const std::vector<TPlotValue> &Values : Lines)
        FData.Add(Values);
    // An active timer is left running, so a burst of output gives one draw after DrawInterval
    // rather than one per chunk. A hidden view arms no timer; showEvent draws what was kept.
    if (!isHidden() && !Paused() && !FDrawTimer->isActive())
        FDrawTimer->start();
}

void TPlotView::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    do_Draw();
}

void TPlotView::Clear()
{
    // The reader is cleared too, so a half-received line is not joined to later text. FLines is
    // emptied with the chart's series, so do_Draw creates lines again from index 0.
    FReader.Clear();
    FData.Clear();
    FChart->removeAllSeries();
    FLines.clear();
    do_Draw();
}

bool TPlotView::Paused() const
{
    return FbtPause->isChecked();
}

void TPlotView::SetPaused(bool APaused)
{
    FbtPause->setChecked(APaused);
}

const TPlotData &TPlotView::Data() const
{
    return FData;
}

const std::vector<QLineSeries *> &TPlotView::Lines() const
{
    return FLines;
}

QChart &TPlotView::Chart() const
{
    return *FChart;
}

void TPlotView::do_Draw()
{
    do_ShowNote();
    if (Paused())
        return;
    const std::vector<TPlotData::TSeries> &Series = FData.Series();
    // Series are only appended until Clear, so lines are needed just for the indices past those
    // drawn so far.
    for (std::size_t Index = FLines.size(); Index < Series.size(); ++Index)
        do_AddLine(Series[Index].Name);
    // The bounds start inverted; they stay so when no shown series has a point.
    double Low = std::numeric_limits<double>::infinity();
    double High = -Low;
    for (std::size_t Index = 0; Index < Series.size(); ++Index) {
        QList<QPointF> Points;
        Points.reserve(static_cast<qsizetype>(Series[Index].Points.size()));
        for (const TPlotData::TPoint &Point : Series[Index].Points) {
            Points.append(QPointF(Point.X, Point.Y));
            // The scale follows the series that are shown.
            if (FLines[Index]->isVisible()) {
                Low = std::min(Low, Point.Y);
                High = std::max(High, Point.Y);
            }
        }
        FLines[Index]->replace(Points);
    }

    const auto Newest = static_cast<double>(FData.Lines());
    // With Newest 620, the range is 120 to 620; with Newest 3, Left is 0 and the right end is
    // max(3, 10) = 10.
    const double Left = std::max(0.0, Newest - static_cast<double>(TPlotData::Window));
    FAxisX->setRange(Left, std::max(Newest, Left + LeastSpanX));
    // No shown point: a default span of 0 to 1.
    if (Low > High) {
        Low = 0;
        High = 1;
    }
    // A flat line sits in the middle; otherwise a margin keeps the extremes off the frame. The
    // values are bounded, so the span stays finite.
    const double Margin = High > Low ? (High - Low) / 20 : std::max(1.0, std::abs(High) / 10);
    // For Low 0 and High 20, the margin is 1 and the range is -1 to 21; for a flat 5, the margin
    // is max(1, 0.5) = 1 and the range is 4 to 6.
    FAxisY->setRange(Low - Margin, High + Margin);
}

// The chart owns its series and axes, and deletes them when they are removed.
void TPlotView::do_AddLine(const std::string &AName)
{
    auto *Line = new QLineSeries;
    Line->setName(QString::fromStdString(AName));
    FChart->addSeries(Line);
    Line->attachAxis(FAxisX);
    Line->attachAxis(FAxisY);
    FLines.push_back(Line);
    // The series' markers exist once it is added to the chart; clicking one toggles that line.
    for (QLegendMarker *Marker : FChart->legend()->markers(Line))
        connect(Marker, &QLegendMarker::clicked, this, [this, Line] { do_ToggleLine(*Line); });
}

// A hidden series stays in the legend, dimmed, to be clicked back.
void TPlotView::do_ToggleLine(QLineSeries &ALine)
{
    ALine.setVisible(!ALine.isVisible());
    for (QLegendMarker *Marker : FChart->legend()->markers(&ALine)) {
        // The marker is made visible again after its series is hidden, which keeps the entry in
        // the legend to click.
        Marker->setVisible(true);
        QColor Colour = Marker->labelBrush().color();
        Colour.setAlphaF(ALine.isVisible() ? 1.0 : 0.4);
        Marker->setLabelBrush(Colour);
    }
    // Redrawing lets the y scale follow only the lines still shown.
    do_Draw();
}

void TPlotView::do_ShowNote()
{
    std::string Note;
    // One note at a time, in this order: paused, then series left out, then the hint while no data
    // line has come; otherwise the note is empty.
    if (Paused())
        Note = GetLanguageString("PlotPaused");
    else if (FData.SeriesLeftOut())
        Note = FillPlaces(GetLanguageString("PlotSeriesLeftOut"), {std::to_string(TPlotData::MaxSeries)});
    else if (FData.Lines() == 0)
        Note = GetLanguageString("PlotHint");
    FlbPlotNote->setText(QString::fromStdString(Note));
    FlbPlotNote->setToolTip(FlbPlotNote->text());
}
