/*
 * Tests the graph beside the terminal's output. A fixture builds and shows a frame, feeds it board
 * text through AppendOutput or typed commands, and reads back the chart's series, axes, legend and
 * buttons. Drawing follows output only after a delay, so tests wait on point counts with WaitUntil
 * before checking; where nothing should be drawn they let events run for a few DrawInterval
 * periods instead. The last test connects the shared link to a board simulator and types a line,
 * so the graph fills from rows the board really printed.
 */
#include <QChart>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QValueAxis>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "board/Serial.h"
#include "common/BoardSimulator.h"
#include "common/Wait.h"
#include "terminal/PlotView.h"
#include "terminal/frTerminal.h"

namespace {

using TPoints = std::vector<QPointF>;

// Copies the series points into a std::vector so that EXPECT_EQ can compare them with a TPoints
// brace list and print both sides.
TPoints PointsOf(const QLineSeries &ALine)
{
    const QList<QPointF> Points = ALine.points();
    return {Points.begin(), Points.end()};
}

QValueAxis &AxisOf(const QChart &AChart, Qt::Orientation AOrientation)
{
    // Takes the first axis of that orientation and casts it without checking, so the chart must
    // already hold one, and it must be a QValueAxis.
    return *static_cast<QValueAxis *>(AChart.axes(AOrientation).front());
}

// A terminal shown on its own, as the main window holds it, with the graph beside its output.
class TerminalPlot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Frame = std::make_unique<TfrTerminal>();
        Frame->resize(800, 300);
        // Shown, because isVisible on the plot is only true when its parent window is shown.
        Frame->show();
    }

    void Enter(const std::string &AText)
    {
        Input().setText(QString::fromStdString(AText));
        // Goes through a Return key press so the frame's own key handling runs, just as when a
        // user types.
        QTest::keyClick(&Input(), Qt::Key_Return);
    }

    QLineEdit &Input() { return *Frame->findChild<QLineEdit *>(QStringLiteral("edMsg")); }
    QToolButton &Button(const char *AName) { return *Frame->findChild<QToolButton *>(QString::fromLatin1(AName)); }
    TPlotView &Plot() { return Frame->Plot(); }
    // A reference to the view's own vector, so every call sees the series as they are after the
    // latest drawing.
    const std::vector<QLineSeries *> &Lines() { return Plot().Lines(); }

    // Waits for the drawing that follows output.
    bool WaitForPoints(std::size_t ALine, qsizetype ACount)
    {
        // Checks the size before indexing, so it also waits for the series to exist. The count
        // must match exactly, so a series that passes ACount makes the wait time out.
        return WaitUntil([&] { return Lines().size() > ALine && Lines()[ALine]->count() == ACount; });
    }

    std::unique_ptr<TfrTerminal> Frame;
};

TEST_F(TerminalPlot, PlotCommandAndButtonShowAndHideTheGraph)
{
    EXPECT_FALSE(Frame->PlotShown());
    EXPECT_FALSE(Plot().isVisible());
    // "/plot" alone flips the graph. The first flip shows it, and the second, typed as " /PLOT ",
    // hides it again and puts the frame's minimum height back to 0.
    Enter("/plot");
    EXPECT_TRUE(Plot().isVisible());
    EXPECT_TRUE(Button("btPlot").isChecked());
    EXPECT_GE(Frame->minimumHeight(), TfrTerminal::PlotMinimumHeight);
    EXPECT_EQ(Input().text(), QString());
    EXPECT_EQ(Frame->History(), std::vector<std::string>{"/plot"});
    Enter(" /PLOT ");
    EXPECT_FALSE(Frame->PlotShown());
    EXPECT_FALSE(Button("btPlot").isChecked());
    EXPECT_EQ(Frame->minimumHeight(), 0);

    // The button and the commands share one state: "/plot on" keeps a shown graph shown, and two
    // clicks end where they began.
    Button("btPlot").click();
    EXPECT_TRUE(Frame->PlotShown());
    Enter("/plot on");
    EXPECT_TRUE(Frame->PlotShown());
    Enter("/plot off");
    EXPECT_FALSE(Frame->PlotShown());
    Button("btPlot").click();
    Button("btPlot").click();
    EXPECT_FALSE(Frame->PlotShown());
}

TEST_F(TerminalPlot, DataLinesBecomeNamedSeriesAndOtherLinesAreLeftOut)
{
    Frame->SetPlotShown(true);
    // The last data line is split across two calls, "hum= 4" then "1", so the point only counts
    // once its line end arrives, giving 41. The prompt line, the traceback lines and "hello" add
    // no points, so the x values are 1 and 2.
    Frame->AppendOutput(">>> for i in range(2): print('temp:', 20 + i, 'hum=', 40)\r\n"
                        "temp: 20 hum= 40\r\nTraceback (most recent call last):\r\n"
                        "  File \"<stdin>\", line 1\r\nhello\r\ntemp: 21 hum= 4");
    Frame->AppendOutput("1\r\n>>> ");
    // Series 1 ("hum") with 2 points is awaited, which implies series 0 has been drawn by then
    // too.
    ASSERT_TRUE(WaitForPoints(1, 2));
    ASSERT_EQ(Lines().size(), 2u);
    EXPECT_EQ(Lines()[0]->name(), QStringLiteral("temp"));
    EXPECT_EQ(PointsOf(*Lines()[0]), (TPoints{{1, 20}, {2, 21}}));
    EXPECT_EQ(Lines()[1]->name(), QStringLiteral("hum"));
    EXPECT_EQ(PointsOf(*Lines()[1]), (TPoints{{1, 40}, {2, 41}}));
    EXPECT_EQ(Plot().Chart().legend()->markers().size(), 2);
    // Both values fit the scale, and the x axis spans the lines so far.
    const QValueAxis &Y = AxisOf(Plot().Chart(), Qt::Vertical);
    EXPECT_LT(Y.min(), 20);
    EXPECT_GT(Y.max(), 41);
    EXPECT_GE(AxisOf(Plot().Chart(), Qt::Horizontal).max(), 2);
}

TEST_F(TerminalPlot, TheGraphScrollsThroughTheNewestLines)
{
    Frame->SetPlotShown(true);
    std::string Text;
    // Prints Window + 50 single-value lines (Line % 7). Only the newest Window points stay drawn,
    // while x keeps counting every line: max is Count and min is Count - Window.
    const std::size_t Count = TPlotData::Window + 50;
    for (std::size_t Line = 1; Line <= Count; ++Line)
        Text += std::to_string(Line % 7) + "\r\n";
    Frame->AppendOutput(Text);
    ASSERT_TRUE(WaitForPoints(0, static_cast<qsizetype>(TPlotData::Window)));
    const QValueAxis &X = AxisOf(Plot().Chart(), Qt::Horizontal);
    EXPECT_EQ(X.max(), static_cast<double>(Count));
    EXPECT_EQ(X.min(), static_cast<double>(Count - TPlotData::Window));
}

// A graph shown again has what it drew and what the board printed while it was hidden; only
// Clear empties it.
TEST_F(TerminalPlot, AReopenedGraphShowsWhatItHadAndWhatCameSince)
{
    Frame->SetPlotShown(true);
    Frame->AppendOutput("1\r\n2\r\n");
    ASSERT_TRUE(WaitForPoints(0, 2));
    Frame->SetPlotShown(false);
    Frame->AppendOutput("3\r\n");
    Frame->SetPlotShown(true);
    ASSERT_TRUE(WaitForPoints(0, 3));
    EXPECT_EQ(PointsOf(*Lines()[0]), (TPoints{{1, 1}, {2, 2}, {3, 3}}));
    Frame->AppendOutput("4\r\n");
    ASSERT_TRUE(WaitForPoints(0, 4));
    EXPECT_EQ(PointsOf(*Lines()[0]).back(), QPointF(4, 4));
    Button("btPlotClear").click();
    // Data().Lines() counts the data lines taken so far; Clear resets it to zero, not just the
    // drawing.
    EXPECT_EQ(Plot().Data().Lines(), 0u);
    EXPECT_TRUE(Plot().Chart().series().isEmpty());
}

// The output follows its end through the graph's coming and going, whose change of width wraps
// its lines anew.
TEST_F(TerminalPlot, TheOutputStaysAtItsEndWhenTheGraphComesAndGoes)
{
    std::string Long;
    for (int Line = 0; Line < 200; ++Line)
        Long += "line " + std::to_string(Line) + std::string(120, 'x') + "\r\n";
    Frame->AppendOutput(Long);
    QScrollBar &Bar = *Frame->findChild<QPlainTextEdit *>(QStringLiteral("Memo"))->verticalScrollBar();
    // Begins only once the memo has scrolled to its end, since staying at the end is what is
    // checked after each command.
    ASSERT_TRUE(WaitUntil([&] { return Bar.maximum() > 0 && Bar.value() == Bar.maximum(); }));
    for (const char *Command : {"/plot on", "/plot off", "/plot"}) {
        Enter(Command);
        // Time for the new layout, which comes in steps.
        QTest::qWait(100);
        EXPECT_EQ(Bar.value(), Bar.maximum()) << Command;
    }
}

TEST_F(TerminalPlot, PauseFreezesTheDrawingWhileTheDataIsKept)
{
    Frame->SetPlotShown(true);
    Frame->AppendOutput("1\r\n");
    ASSERT_TRUE(WaitForPoints(0, 1));
    Button("btPlotPause").click();
    EXPECT_TRUE(Plot().Paused());
    EXPECT_FALSE(Frame->findChild<QLabel *>(QStringLiteral("lbPlotNote"))->text().isEmpty());
    Frame->AppendOutput("2\r\n3\r\n");
    // Lets the draw timer fire about three times: the series staying at 1 point while Data()
    // counts 3 lines shows that Pause freezes only the drawing.
    ProcessEventsFor(3 * TPlotView::DrawInterval);
    EXPECT_EQ(Lines()[0]->count(), 1);
    EXPECT_EQ(Plot().Data().Lines(), 3u);
    Button("btPlotPause").click();
    EXPECT_FALSE(Plot().Paused());
    // Checked without waiting, so resuming draws the kept lines at once.
    EXPECT_EQ(PointsOf(*Lines()[0]), (TPoints{{1, 1}, {2, 2}, {3, 3}}));
}

TEST_F(TerminalPlot, ClearEmptiesTheGraphAndCountsAnew)
{
    Frame->SetPlotShown(true);
    Frame->AppendOutput("a: 1\r\na: 2\r\n");
    ASSERT_TRUE(WaitForPoints(0, 2));
    Button("btPlotClear").click();
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(Plot().Chart().series().isEmpty());
    Frame->AppendOutput("b: 5\r\n");
    // After Clear, the first new name takes series index 0 and x restarts at 1.
    ASSERT_TRUE(WaitForPoints(0, 1));
    EXPECT_EQ(Lines()[0]->name(), QStringLiteral("b"));
    EXPECT_EQ(PointsOf(*Lines()[0]), (TPoints{{1, 5}}));
}

TEST_F(TerminalPlot, ClickingALegendEntryHidesItsSeriesFromTheScale)
{
    Frame->SetPlotShown(true);
    // The t values, around 1000, dwarf the v values, around 1, so the vertical axis shows whether
    // series 0 still counts toward the scale.
    Frame->AppendOutput("t: 1000 v: 1\r\nt: 2000 v: 2\r\n");
    ASSERT_TRUE(WaitForPoints(1, 2));
    QLegendMarker &Marker = *Plot().Chart().legend()->markers(Lines()[0]).front();
    // Emitting the marker's clicked signal stands in for a mouse click on the legend entry.
    emit Marker.clicked();
    EXPECT_FALSE(Lines()[0]->isVisible());
    // The marker stays visible while its series is hidden, so the entry can be clicked again to
    // bring the series back.
    EXPECT_TRUE(Marker.isVisible());
    EXPECT_LT(AxisOf(Plot().Chart(), Qt::Vertical).max(), 1000);
    emit Marker.clicked();
    EXPECT_TRUE(Lines()[0]->isVisible());
    EXPECT_GT(AxisOf(Plot().Chart(), Qt::Vertical).max(), 2000);
}

// What programs copied from anywhere may print: extreme and undefined numbers, endless names,
// and a flood of text without line ends.
TEST_F(TerminalPlot, HostileOutputKeepsTheGraphBoundedAndDrawable)
{
    Frame->SetPlotShown(true);
    std::string Text;
    // Gives 2000 lines with two new names each, far more names than MaxSeries, then a mebibyte of
    // digits with no line end that only the next chunk's leading "\r\n" closes.
    for (int Line = 0; Line < 2000; ++Line)
        Text += "n" + std::to_string(Line) + ": " + std::to_string(Line) + ", m" + std::to_string(Line) + "=1\r\n";
    Text += std::string(1 << 20, '7');
    Frame->AppendOutput(Text);
    // Extreme, infinite, undefined and overflowing values follow; the final "n0: 5" is the 2004th
    // counted line, as the last point shows.
    Frame->AppendOutput("\r\nn0: 1e299, m0: -1e299\r\nn0: nan m0: inf\r\nn1: 1e999\r\nn0: 5\r\n");
    ASSERT_TRUE(WaitUntil([&] { return Plot().Data().Lines() == 2004u && Lines().size() == TPlotData::MaxSeries; }));
    ProcessEventsFor(2 * TPlotView::DrawInterval);
    EXPECT_TRUE(Plot().Data().SeriesLeftOut());
    EXPECT_FALSE(Frame->findChild<QLabel *>(QStringLiteral("lbPlotNote"))->text().isEmpty());
    const QValueAxis &Y = AxisOf(Plot().Chart(), Qt::Vertical);
    // The axis range stays finite even though inf, nan and 1e999 were printed, while still
    // covering the ±1e299 values.
    EXPECT_TRUE(std::isfinite(Y.min()) && std::isfinite(Y.max()));
    EXPECT_LT(Y.min(), -1e298);
    EXPECT_GT(Y.max(), 1e298);
    EXPECT_EQ(PointsOf(*Lines()[0]).back(), QPointF(2004, 5));
}

TEST_F(TerminalPlot, ButtonsSpeakTheInterfaceLanguage)
{
    // Points the language loader at the program folder that holds the language files used by
    // set_language.
    qputenv("VEMTO_PROGRAM_DIR", VEMTO_PROGRAM_DIR);
    Frame->set_language("English");
    EXPECT_EQ(Button("btPlot").text(), QStringLiteral("Graph"));
    EXPECT_EQ(Button("btPlotPause").text(), QStringLiteral("Pause"));
    EXPECT_EQ(Button("btPlotClear").text(), QStringLiteral("Clear"));
    Frame->set_language("Korean");
    EXPECT_EQ(Button("btPlot").text(), QStringLiteral("그래프"));
    EXPECT_EQ(Button("btPlotPause").text(), QStringLiteral("일시 정지"));
    EXPECT_EQ(Button("btPlotClear").text(), QStringLiteral("지우기"));
}

// The real MicroPython board prints a table from the REPL: its rows are drawn, the echo of the
// typed line and the result of the expression are not.
TEST(TerminalPlotOnBoard, TheBoardsPrintedNumbersAreDrawn)
{
    TBoardSimulator Board;
    ASSERT_TRUE(Board.Start()) << Board.ErrorText();
    TfrTerminal Frame;
    Frame.resize(800, 300);
    Frame.show();
    // The simulator publishes a port name, and the shared link connects to it as it would to a
    // board.
    TSerial::Obj().Connect(Board.PortName());
    ASSERT_TRUE(TSerial::Obj().Connected()) << TSerial::Obj().LastError();
    Frame.SetPlotShown(true);
    auto &Input = *Frame.findChild<QLineEdit *>(QStringLiteral("edMsg"));
    Input.setText(QStringLiteral("[print(i, i * i % 37) for i in range(30)]"));
    QTest::keyClick(&Input, Qt::Key_Return);
    const auto &Lines = Frame.Plot().Lines();
    // Each row prints i and i * i % 37. The list the expression returns is not drawn, so exactly
    // 30 points per series are expected; the wait allows 20 seconds for the board.
    const bool Drawn = WaitUntil([&] { return Lines.size() == 2 && Lines[1]->count() == 30; }, 20000);
    // Keeps processing events, so any extra lines that arrive late would already be counted when
    // 30 is checked.
    ProcessEventsFor(500);
    // Closed before the assertion, because a failing ASSERT returns at once and would leave the
    // shared link open for later tests.
    TSerial::Obj().Close();
    ASSERT_TRUE(Drawn);
    EXPECT_EQ(Frame.Plot().Data().Lines(), 30u);
    EXPECT_EQ(Lines[0]->at(29), QPointF(30, 29));
    // Row i = 29 is the 30th data line, so x is 30 and y is 29 * 29 % 37 = 841 % 37 = 27.
    EXPECT_EQ(Lines[1]->at(29), QPointF(30, 29 * 29 % 37));
}

} // namespace
