/*
 * Tests TPlotLineReader. Parse decides whether one line of terminal output is data and returns its
 * values. Read joins arriving text into complete lines and returns the values of each completed
 * data line. Unnamed numbers take their column number as their name, counting from 1. A name
 * before ':' or '=' names the value after it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "terminal/PlotLineReader.h"

// Found by GoogleTest beside the type it prints.
void PrintTo(const TPlotValue &AValue, std::ostream *AOut)
{
    *AOut << AValue.Name << "=" << AValue.Value;
}

namespace {

using TValues = std::vector<TPlotValue>;

struct TParseCase {
    std::string Line;
    std::optional<TValues> Values; // nothing: the line is no data
};

void PrintTo(const TParseCase &ACase, std::ostream *AOut)
{
    *AOut << "'" << ACase.Line << "'";
}

class PlotLineParse : public ::testing::TestWithParam<TParseCase>
{};

TEST_P(PlotLineParse, FindsTheValuesOfDataLinesOnly)
{
    EXPECT_EQ(TPlotLineReader::Parse(GetParam().Line), GetParam().Values);
}

// Spaces, commas, semicolons and tabs separate values, and a bare number before a named value is
// column 1. Names may hold spaces or brackets, and names beginning with "inf" or "nan" are still
// read as names.
INSTANTIATE_TEST_SUITE_P(
    DataLines, PlotLineParse,
    ::testing::Values(TParseCase{"42", TValues{{"1", 42}}},
                      TParseCase{"  1 2.5   -3e2 ", TValues{{"1", 1}, {"2", 2.5}, {"3", -300}}},
                      TParseCase{"1,2;3\t.5", TValues{{"1", 1}, {"2", 2}, {"3", 3}, {"4", 0.5}}},
                      TParseCase{"temp: 21.5, hum: 40", TValues{{"temp", 21.5}, {"hum", 40}}},
                      TParseCase{"a=1, b = -2 c:3", TValues{{"a", 1}, {"b", -2}, {"c", 3}}},
                      TParseCase{"1200 temp: 3", TValues{{"1", 1200}, {"temp", 3}}},
                      TParseCase{"온도: 25", TValues{{"온도", 25}}},
                      TParseCase{"temp (C): 21 light level=7", TValues{{"temp (C)", 21}, {"light level", 7}}},
                      TParseCase{"information: 1 nancy=2", TValues{{"information", 1}, {"nancy", 2}}}));

// Values no axis can span are left out, but their line still is data and keeps its columns.
INSTANTIATE_TEST_SUITE_P(UndrawableValues, PlotLineParse,
                         ::testing::Values(TParseCase{"nan", TValues{}},
                                           TParseCase{"1, inf, -inf, 3", TValues{{"1", 1}, {"4", 3}}},
                                           TParseCase{"x: nan y: 2", TValues{{"y", 2}}},
                                           TParseCase{"1e400 -1e299 2e300", TValues{{"2", -1e299}}}));

// Prompt and echo lines, error reports, half-formed name/value pairs, and number forms such as
// hex, percentages or booleans are all rejected. So is a name one character longer than
// MaxNameLength.
INSTANTIATE_TEST_SUITE_P(
    OtherLines, PlotLineParse,
    ::testing::Values(TParseCase{"", std::nullopt}, TParseCase{" ,; ", std::nullopt}, TParseCase{">>> 5", std::nullopt},
                      TParseCase{">>> x = 5", std::nullopt}, TParseCase{"... 5", std::nullopt},
                      TParseCase{"=== x = 5", std::nullopt}, TParseCase{"### System.Start.View:main.py", std::nullopt},
                      TParseCase{"Traceback (most recent call last):", std::nullopt},
                      TParseCase{"  File \"<stdin>\", line 3, in <module>", std::nullopt},
                      TParseCase{"ZeroDivisionError: divide by zero", std::nullopt},
                      TParseCase{"MPY: soft reboot", std::nullopt}, TParseCase{"Time: 12:30:00", std::nullopt},
                      TParseCase{"temp 21", std::nullopt}, TParseCase{"temp:", std::nullopt},
                      TParseCase{"1 2 abc", std::nullopt}, TParseCase{"1.2.3", std::nullopt},
                      TParseCase{"0x1F", std::nullopt}, TParseCase{"5%", std::nullopt},
                      TParseCase{"True", std::nullopt}, TParseCase{"{'temp': 1}", std::nullopt},
                      TParseCase{"[1, 2]", std::nullopt},
                      TParseCase{std::string(TPlotLineReader::MaxNameLength + 1, 'n') + ": 1", std::nullopt}));

TEST(PlotLineParse, LinesLongerThanTheLimitAreNoData)
{
    std::string Line;
    // "1 " pairs are added until the line is over MaxLineLength. Its first MaxLineLength
    // characters still parse, so only the length decides.
    while (Line.size() <= TPlotLineReader::MaxLineLength)
        Line += "1 ";
    EXPECT_EQ(TPlotLineReader::Parse(Line), std::nullopt);
    EXPECT_NE(TPlotLineReader::Parse(Line.substr(0, TPlotLineReader::MaxLineLength)), std::nullopt);
}

struct TReadCase {
    std::string Name;
    std::vector<std::string> Pieces;
    std::vector<TValues> Lines;
};

void PrintTo(const TReadCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class PlotLineRead : public ::testing::TestWithParam<TReadCase>
{};

TEST_P(PlotLineRead, JoinsPiecesIntoLines)
{
    TPlotLineReader Reader;
    std::vector<TValues> Lines;
    for (const std::string &Piece : GetParam().Pieces)
        for (TValues &Values : Reader.Read(Piece))
            Lines.push_back(std::move(Values));
    EXPECT_EQ(Lines, GetParam().Lines);
}

// A CR ending one piece and the LF starting the next make one line end. The 2000-character line,
// and the 1600 characters split over two pieces, are each dropped as a whole, and reading resumes
// with the next line.
INSTANTIATE_TEST_SUITE_P(
    Pieces, PlotLineRead,
    ::testing::Values(
        TReadCase{"LineContinuedInTheNextPiece", {"1 2\r\n3", " 4\r\n"}, {{{"1", 1}, {"2", 2}}, {{"1", 3}, {"2", 4}}}},
        TReadCase{"LineEndSplitBetweenPieces", {"5\r", "\n6\n"}, {{{"1", 5}}, {{"1", 6}}}},
        TReadCase{"UnfinishedLineWaitsForItsEnd", {"7"}, {}},
        TReadCase{"PromptAndEchoAreNoData", {">>> ", "print(1)\r\n", "1\r\n>>> "}, {{{"1", 1}}}},
        TReadCase{"OverlongLineInOnePiece", {std::string(2000, '1') + "\r\n7\r\n"}, {{{"1", 7}}}},
        TReadCase{"OverlongLineInPieces", {std::string(800, '1'), std::string(800, '1'), "\r\n8\r\n"}, {{{"1", 8}}}}));

TEST(PlotLineRead, ClearForgetsTheUnfinishedLine)
{
    TPlotLineReader Reader;
    // "12" has no line end, so it is held back. After Clear, the next piece starts a fresh line
    // and gives 3, not 123.
    EXPECT_TRUE(Reader.Read("12").empty());
    Reader.Clear();
    EXPECT_EQ(Reader.Read("3\r\n"), (std::vector<TValues>{{{"1", 3}}}));
}

} // namespace
