#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/PlotData.h"
#include "terminal/PlotLineReader.h"

// Board output of any content, cut into two pieces at a place the input chooses: the graph's
// data stays bounded in series, points and names, and holds only values an axis can span.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    if (ASize == 0)
        return 0;
    const std::string_view Text(reinterpret_cast<const char *>(AData) + 1, ASize - 1);
    const std::size_t Cut = std::min<std::size_t>(AData[0], Text.size());
    TPlotLineReader Reader;
    TPlotData Data;
    for (const std::string_view Piece : {Text.substr(0, Cut), Text.substr(Cut)})
        for (const auto &Values : Reader.Read(Piece))
            Data.Add(Values);
    if (Data.Series().size() > TPlotData::MaxSeries)
        abort();
    for (const TPlotData::TSeries &Series : Data.Series()) {
        if (Series.Name.empty() || Series.Name.size() > TPlotLineReader::MaxNameLength
            || Series.Points.size() > TPlotData::Window)
            abort();
        for (const TPlotData::TPoint &Point : Series.Points)
            if (!std::isfinite(Point.Y) || std::abs(Point.Y) > TPlotLineReader::LargestValue || Point.X < 1
                || Point.X > static_cast<double>(Data.Lines()))
                abort();
    }
    return 0;
}
