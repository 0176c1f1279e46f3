/*
 * The first DTR write doubles as a probe: if it fails, no other line is touched and Run answers
 * false.
 */
#include "flasher/DownloadReset.h"

bool TDownloadReset::Run(TModemLines &ALines, int ABootHoldMs)
{
    if (!ALines.SetDtr(false))
        return false;
    ALines.SetRts(true);
    ALines.SetDtr(false);
    ALines.Hold(ResetHoldMs);
    ALines.SetDtr(true);
    ALines.SetRts(false);
    ALines.SetDtr(true);
    ALines.Hold(ABootHoldMs);
    ALines.SetDtr(false);
    return true;
}
