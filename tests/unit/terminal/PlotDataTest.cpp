/*
 * Tests TPlotData, which makes each added data line the next X position and keeps one series of
 * points per value name, in first-seen order. The cases check X numbering, trimming to the newest
 * Window positions, the series cap with its left-out flag, Clear, and a name repeated on one line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/PlotData.h"

namespace {

using TPoints = std::vector<TPlotData::TPoint>;

TPoints PointsOf(const TPlotData::TSeries &ASeries)
{
    return {ASeries.Points.begin(), ASeries.Points.end()};
}

TEST(PlotData, EachDataLineIsTheNextX)
{
    TPlotData Data;
    Data.Add({{"1", 10}, {"temp", 20}});
    // The empty line still takes X 2, so temp's next point lands at X 3.
    Data.Add({});
    Data.Add({{"temp", 21}});
    ASSERT_EQ(Data.Series().size(), 2u);
    EXPECT_EQ(Data.Series()[0].Name, "1");
    EXPECT_EQ(PointsOf(Data.Series()[0]), (TPoints{{1, 10}}));
    EXPECT_EQ(Data.Series()[1].Name, "temp");
    EXPECT_EQ(PointsOf(Data.Series()[1]), (TPoints{{1, 20}, {3, 21}}));
    EXPECT_EQ(Data.Lines(), 3u);
}

TEST(PlotData, KeepsTheNewestWindowOfEverySeries)
{
    TPlotData Data;
    const std::size_t Count = TPlotData::Window + 100;
    for (std::size_t Line = 1; Line <= Count; ++Line)
        Data.Add({{"a", static_cast<double>(Line)}, {"b", 0}});
    Data.Add({{"a", 0}});
    const TPlotData::TSeries &A = Data.Series()[0];
    ASSERT_EQ(A.Points.size(), TPlotData::Window);
    // The last line is X Count + 1, so the newest Window points start at Count + 2 - Window.
    EXPECT_EQ(A.Points.front().X, static_cast<double>(Count + 2 - TPlotData::Window));
    // The series that stopped appearing loses its old points as well.
    EXPECT_EQ(Data.Series()[1].Points.size(), TPlotData::Window - 1);
}

TEST(PlotData, SeriesBeyondTheLimitAreLeftOutAndSaidSo)
{
    TPlotData Data;
    std::vector<TPlotValue> Values;
    for (std::size_t Index = 0; Index < TPlotData::MaxSeries + 3; ++Index)
        Values.push_back({"s" + std::to_string(Index), static_cast<double>(Index)});
    EXPECT_FALSE(Data.SeriesLeftOut());
    Data.Add(Values);
    // Names beyond the first MaxSeries, and new names on later lines, get no series, while s0
    // still grows.
    Data.Add({{"s0", 5}, {"new", 1}});
    ASSERT_EQ(Data.Series().size(), TPlotData::MaxSeries);
    EXPECT_EQ(Data.Series().back().Name, "s" + std::to_string(TPlotData::MaxSeries - 1));
    EXPECT_EQ(PointsOf(Data.Series()[0]), (TPoints{{1, 0}, {2, 5}}));
    EXPECT_TRUE(Data.SeriesLeftOut());

    Data.Clear();
    EXPECT_TRUE(Data.Series().empty());
    EXPECT_EQ(Data.Lines(), 0u);
    EXPECT_FALSE(Data.SeriesLeftOut());
}

TEST(PlotData, ANamePrintedTwiceOnALineKeepsItsLastValue)
{
    TPlotData Data;
    Data.Add({{"a", 1}, {"a", 2}});
    EXPECT_EQ(PointsOf(Data.Series()[0]), (TPoints{{1, 2}}));
}

} // namespace
