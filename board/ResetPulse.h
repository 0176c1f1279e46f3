#pragma once

// The two modem lines of a board's USB serial bridge. On ESP32 boards they drive the chip:
// RTS asserted alone holds EN low (reset), DTR asserted alone holds the BOOT pin low.
class TModemLines
{
public:
    virtual ~TModemLines() = default;
    // False when the port cannot move the line (a pseudo-terminal has none).
    virtual bool SetDtr(bool AAsserted) = 0;
    virtual bool SetRts(bool AAsserted) = 0;
    virtual void Hold(int AMs) = 0;
};

// Starts an ESP32 again as its EN button does: BOOT left high so that it boots from flash, EN
// held low for ResetHoldMs, then both lines raised together as the connection keeps them.
// DTR is set again after every change of RTS, which some Windows bridge drivers need to move
// either line. Answers false, having moved nothing, when the port has no modem lines.
class TResetPulse
{
public:
    static constexpr int ResetHoldMs = 100;

    static bool Run(TModemLines &ALines);
};
