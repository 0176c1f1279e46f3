#pragma once

#include "flasher/FlashPort.h"
#include "flasher/RomLoaderClient.h"

#include <functional>
#include <string>

// Brings a board into its ROM loader and syncs with it. A board already waiting for download
// answers the first SYNCs. Otherwise the modem lines start it in the loader, a few times; a
// board that prints a normal boot instead (its BOOT pin is not wired to the bridge), or a port
// without modem lines, is told as needing BOOT held, and SYNCs go on, without resets, until the
// board answers, the wait is over or the caller cancels.
class TLoaderEntry
{
public:
    enum class TResult { Synced, NoAnswer, Cancelled };

    static constexpr int QuickSyncs = 3;
    static constexpr int SyncsAfterReset = 7;
    static constexpr int Resets = 4;

    TLoaderEntry(TFlashPort &APort, TRomLoaderClient &AClient);

    // Called once when the student has to hold BOOT and press EN.
    std::function<void()> OnNeedsBootHeld;
    // Asked between tries.
    std::function<bool()> Cancelled;

    TResult Enter(int ABootHeldWaitMs);

    // Whether AText, what a chip printed, holds a boot line of a start from flash (rather than
    // into the download mode).
    static bool ShowsFlashBoot(const std::string &AText);

private:
    bool SyncTries(int ATries);
    bool IsCancelled() const { return Cancelled && Cancelled(); }

    TFlashPort &FPort;
    TRomLoaderClient &FClient;
};
