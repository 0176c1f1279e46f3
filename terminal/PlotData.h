#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "terminal/PlotLineReader.h"

// The graph's data: the newest points of each series, against the count of data lines since
// the last clear. Bounded in series and in points, whatever a program prints.
class TPlotData
{
public:
    // A line that names more series adds only the ones that still fit.
    static constexpr std::size_t MaxSeries = 8;
    // Points older than this many lines are dropped; the graph shows as many.
    static constexpr std::size_t Window = 500;

    struct TPoint {
        double X = 0;
        double Y = 0;
        bool operator==(const TPoint &) const = default;
    };
    struct TSeries {
        std::string Name;
        std::deque<TPoint> Points;
    };

    // Adds a data line's values at the next line count.
    void Add(const std::vector<TPlotValue> &AValues);
    void Clear();

    // In the order the series first appeared.
    const std::vector<TSeries> &Series() const;
    // The count of data lines added since the last clear: the x of the newest line.
    std::size_t Lines() const;
    // Whether a line named a series beyond MaxSeries, whose values were then left out.
    bool SeriesLeftOut() const;

private:
    TSeries *do_Find(const std::string &AName);

    std::vector<TSeries> FSeries;
    std::size_t FLines = 0;
    bool FSeriesLeftOut = false;
};
