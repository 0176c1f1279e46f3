#pragma once

#include "board/ResetPulse.h"

// Starts an ESP32 in its ROM loader through the bridge's modem lines, as the usual two-transistor
// circuit wires them: EN held low (RTS alone) for ResetHoldMs, then BOOT held low (DTR alone)
// while the chip comes out of reset and reads it, for ABootHoldMs, then BOOT let go. DTR is set
// again after every change of RTS, which some Windows bridge drivers need to move either line.
// Answers false, having moved nothing, when the port has no modem lines.
class TDownloadReset
{
public:
    static constexpr int ResetHoldMs = 100;
    // Some boards' EN capacitor needs the longer wait; tries alternate between the two.
    static constexpr int ShortBootHoldMs = 50;
    static constexpr int LongBootHoldMs = 550;

    static bool Run(TModemLines &ALines, int ABootHoldMs);
};
