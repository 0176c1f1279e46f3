/*
 * Counts events in 1000 ms windows, each one opened by the first event after the previous window
 * ended.
 */
#include "app/MainWindow/RateLimit.h"

bool TRateLimit::Take(uint32_t ANow)
{
    // Unsigned subtraction keeps the age right across the wrap: a start of 4294967000 and a now of
    // 500 give 796.
    if (!FStarted || ANow - FSecondStart >= 1000) {
        FStarted = true;
        FSecondStart = ANow;
        FTaken = 0;
        FDropped = 0;
    }
    if (FTaken < FPerSecond) {
        FTaken++;
        return true;
    }
    FDropped++;
    return false;
}
