#pragma once

#include <cstddef>
#include <cstdint>

// The write's progress as a student reads it: the percent done and the seconds left, these
// reckoned from the pace since the first report.
class TFlashProgress
{
public:
    void Report(std::size_t ADone, std::size_t ATotal, std::int64_t ANowMs);
    int Percent() const;
    // -1 until a part is written that tells the pace.
    int SecondsLeft() const;

private:
    std::size_t FDone = 0;
    std::size_t FTotal = 0;
    std::size_t FStartDone = 0;
    std::int64_t FStartMs = -1;
    std::int64_t FNowMs = 0;
};
