/*
 * Tries plain SYNCs first, then resets into the loader with BOOT held for alternating times, then
 * SYNCs while the student holds BOOT. It stops at the first answer, a cancel or a lost port.
 */
#include "flasher/LoaderEntry.h"

#include "flasher/DownloadReset.h"

TLoaderEntry::TLoaderEntry(TFlashPort &APort, TRomLoaderClient &AClient) : FPort(APort), FClient(AClient)
{}

bool TLoaderEntry::ShowsFlashBoot(const std::string &AText)
{
    static const std::string Mark = "boot:0x";
    bool Flash = false;
    // Each search starts past the previous match, so every boot line in the text is looked at in
    // turn.
    for (auto At = AText.find(Mark); At != std::string::npos; At = AText.find(Mark, At + Mark.size())) {
        const auto LineEnd = AText.find('\n', At);
        const std::string Rest = AText.substr(At, LineEnd == std::string::npos ? std::string::npos : LineEnd - At);
        // The latest boot line decides: a board may first start from flash, then in download.
        Flash = Rest.find("DOWNLOAD") == std::string::npos;
    }
    return Flash;
}

bool TLoaderEntry::SyncTries(int ATries)
{
    for (int Try = 0; Try < ATries; ++Try) {
        if (IsCancelled() || FClient.PortFailed())
            return false;
        if (FClient.Sync())
            return true;
    }
    return false;
}

TLoaderEntry::TResult TLoaderEntry::Enter(int ABootHeldWaitMs)
{
    // Drops text printed before now, so the boot lines judged after a reset are only those that
    // reset caused.
    FClient.TakeText();
    if (SyncTries(QuickSyncs))
        return TResult::Synced;
    bool FlashBoot = false;
    for (int Reset = 0; Reset < Resets && !FlashBoot; ++Reset) {
        if (IsCancelled())
            return TResult::Cancelled;
        // Resets 0 and 2 hold BOOT for the short time, resets 1 and 3 for the long one.
        const int BootHoldMs = Reset % 2 == 0 ? TDownloadReset::ShortBootHoldMs : TDownloadReset::LongBootHoldMs;
        // A port whose lines will not move ends the resets here and goes straight to asking for
        // BOOT held.
        if (!TDownloadReset::Run(FPort.Lines(), BootHoldMs))
            break;
        if (SyncTries(SyncsAfterReset))
            return TResult::Synced;
        FlashBoot = ShowsFlashBoot(FClient.TakeText());
    }
    if (IsCancelled())
        return TResult::Cancelled;
    if (OnNeedsBootHeld)
        OnNeedsBootHeld();
    const std::int64_t Deadline = FPort.NowMs() + ABootHeldWaitMs;
    while (FPort.NowMs() < Deadline) {
        if (IsCancelled())
            return TResult::Cancelled;
        if (FClient.PortFailed())
            return TResult::NoAnswer;
        if (FClient.Sync())
            return TResult::Synced;
    }
    return TResult::NoAnswer;
}
