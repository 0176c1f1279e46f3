#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One number of a printed line and the series it belongs to.
struct TPlotValue {
    std::string Name;
    double Value = 0;

    bool operator==(const TPlotValue &) const = default;
};

// Finds the numbers in what the board prints, line by line, for the graph beside the terminal.
// A line is data when it holds nothing but numbers and `name: value` (or `name=value`) pairs,
// separated by blanks, commas or semicolons; a bare number is named after its column ("1",
// "2", ...). Anything else (words, a traceback, a prompt and its echo, marker lines) is no data,
// so a program's messages never show up as points.
class TPlotLineReader
{
public:
    // Longer lines are no data, and the part of one kept while it is unfinished stays bounded.
    static constexpr std::size_t MaxLineLength = 1024;
    static constexpr std::size_t MaxNameLength = 40;
    // Beyond this magnitude a value cannot be drawn on an axis whose span must stay finite.
    static constexpr double LargestValue = 1e300;

    // The values of a line (without its line end); nothing when the line is no data. Values that
    // are not finite or too large to draw are left out, but their line still counts as data.
    static std::optional<std::vector<TPlotValue>> Parse(std::string_view ALine);

    // Takes display text as the terminal receives it, in pieces that may end mid-line, and
    // answers the values of each data line completed by it, in order.
    std::vector<std::vector<TPlotValue>> Read(std::string_view AText);
    // Forgets the unfinished line.
    void Clear();

private:
    void do_EndLine(std::vector<std::vector<TPlotValue>> &AResult);

    std::string FLine;
    bool FOverlong = false;
};
