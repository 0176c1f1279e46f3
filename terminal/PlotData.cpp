#include "terminal/PlotData.h"

#include <algorithm>

void TPlotData::Add(const std::vector<TPlotValue> &AValues)
{
    const auto X = static_cast<double>(++FLines);
    for (const TPlotValue &Value : AValues) {
        TSeries *Series = do_Find(Value.Name);
        if (!Series) {
            if (FSeries.size() == MaxSeries) {
                FSeriesLeftOut = true;
                continue;
            }
            Series = &FSeries.emplace_back(TSeries{Value.Name, {}});
        }
        // One point a line: a name printed twice on a line keeps its last value.
        if (!Series->Points.empty() && Series->Points.back().X == X)
            Series->Points.back().Y = Value.Value;
        else
            Series->Points.push_back({X, Value.Value});
    }
    // A series that stopped appearing keeps no points older than the window either.
    for (TSeries &Series : FSeries)
        while (!Series.Points.empty() && Series.Points.front().X + Window <= X)
            Series.Points.pop_front();
}

void TPlotData::Clear()
{
    FSeries.clear();
    FLines = 0;
    FSeriesLeftOut = false;
}

const std::vector<TPlotData::TSeries> &TPlotData::Series() const
{
    return FSeries;
}

std::size_t TPlotData::Lines() const
{
    return FLines;
}

bool TPlotData::SeriesLeftOut() const
{
    return FSeriesLeftOut;
}

TPlotData::TSeries *TPlotData::do_Find(const std::string &AName)
{
    const auto Found =
        std::find_if(FSeries.begin(), FSeries.end(), [&](const TSeries &ASeries) { return ASeries.Name == AName; });
    return Found == FSeries.end() ? nullptr : &*Found;
}
