#pragma once

#include "board/ResetPulse.h"

#include <cstdint>
#include <string>

// The serial line to a chip's ROM loader, with its modem lines and its clock. The installer
// talks through this alone, so the same code runs against a board's USB bridge and against a
// loader simulated in the tests, whose time need not be the wall clock's.
class TFlashPort
{
public:
    virtual ~TFlashPort() = default;

    // False when the bytes could not be sent.
    virtual bool Write(const std::string &ABytes) = 0;
    // What arrives within AWaitMs: returns as soon as some bytes are there (any number of them,
    // a reply may come in many pieces), empty when none came in time.
    virtual std::string Read(int AWaitMs) = 0;
    // Forgets what has arrived and not been read.
    virtual void DiscardInput() = 0;
    // False when the port cannot run at ABaud.
    virtual bool SetBaudRate(int ABaud) = 0;
    // Milliseconds on the port's clock, counted from any start.
    virtual std::int64_t NowMs() = 0;
    // DTR and RTS, and a wait that lets them act.
    virtual TModemLines &Lines() = 0;
};
