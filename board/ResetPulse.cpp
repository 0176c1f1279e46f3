/*
 * Restarts an ESP32 from flash by pulsing EN low through RTS while DTR stays released.
 */
#include "board/ResetPulse.h"

bool TResetPulse::Run(TModemLines &ALines)
{
    if (!ALines.SetDtr(false))
        return false;
    ALines.SetRts(true);
    ALines.SetDtr(false);
    ALines.Hold(ResetHoldMs);
    ALines.SetRts(false);
    ALines.SetDtr(false);
    // Both lines end asserted; neither is asserted alone, so neither EN nor BOOT stays low.
    ALines.SetDtr(true);
    ALines.SetRts(true);
    ALines.SetDtr(true);
    return true;
}
