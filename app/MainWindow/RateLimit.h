#pragma once

#include <cstdint>

// Lets at most a number of events through in each second of a millisecond clock, and counts
// those it held back in the second under way.
class TRateLimit
{
public:
    explicit TRateLimit(int APerSecond) : FPerSecond(APerSecond) {}

    // True when an event at ANow (milliseconds, wrapping at 32 bits) may pass.
    bool Take(uint32_t ANow);
    int Dropped() const { return FDropped; }

private:
    int FPerSecond;
    bool FStarted = false;
    uint32_t FSecondStart = 0;
    int FTaken = 0;
    int FDropped = 0;
};
