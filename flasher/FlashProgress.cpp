/*
 * Keeps the latest counts for the percent, and where the current run began, so the time left
 * follows the pace since then.
 */
#include "flasher/FlashProgress.h"

void TFlashProgress::Report(std::size_t ADone, std::size_t ATotal, std::int64_t ANowMs)
{
    // A first report, or a count that went down because a new write began, restarts the pace from
    // this point.
    if (FStartMs < 0 || ADone < FDone) {
        FStartMs = ANowMs;
        FStartDone = ADone;
    }
    FDone = ADone;
    FTotal = ATotal;
    FNowMs = ANowMs;
}

int TFlashProgress::Percent() const
{
    return FTotal == 0 ? 0 : static_cast<int>(FDone * 100 / FTotal);
}

int TFlashProgress::SecondsLeft() const
{
    const std::size_t Written = FDone - FStartDone;
    const std::int64_t Spent = FNowMs - FStartMs;
    if (FStartMs < 0 || Written == 0 || Spent <= 0)
        return -1;
    const auto Left = static_cast<double>(FTotal - FDone) * static_cast<double>(Spent) / static_cast<double>(Written);
    // Rounds up to whole seconds: 1500 ms left gives (1500 + 999) / 1000, which is 2.
    return static_cast<int>((Left + 999) / 1000);
}
