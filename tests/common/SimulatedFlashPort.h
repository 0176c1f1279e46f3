#pragma once

#include "common/TestRomLoader.h"
#include "flasher/FlashPort.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

// A flash port wired to a test ROM loader through a USB bridge of the usual kind, on a clock of
// its own: every byte takes its time on the line at the port's rate, a reply comes in pieces of
// a few bytes as they arrive, and a read that waits for nothing lets its whole wait pass. Bytes
// sent at a rate the other side is not at, or faster than the bridge carries, arrive as noise.
// The modem lines drive EN and BOOT as the two-transistor circuit does (RTS alone holds EN low,
// DTR alone holds BOOT low); the chip reads BOOT a moment after EN rises, at the next passing of
// time, as the capacitor on EN delays it.
class TSimulatedFlashPort : public TFlashPort, private TModemLines
{
public:
    explicit TSimulatedFlashPort(TTestRomLoader &ALoader);

    bool Write(const std::string &ABytes) override;
    std::string Read(int AWaitMs) override;
    void DiscardInput() override;
    bool SetBaudRate(int ABaud) override;
    std::int64_t NowMs() override { return FNowUs / 1000; }
    TModemLines &Lines() override { return *this; }

    // The fastest rate the port accepts, and the fastest the line carries cleanly; whether the
    // port has modem lines at all (a pseudo-terminal has none), whether DTR reaches BOOT.
    int PortMaxBaud = 921600;
    int LineMaxBaud = 921600;
    bool HasModemLines = true;
    bool BootWired = true;
    // The port stops sending once this many bytes have gone (the board is unplugged).
    std::size_t WritableBytes = SIZE_MAX;
    // The student holds BOOT down.
    bool BootHeld = false;
    // The student presses and lets go of EN.
    void PressEn();

    int Baud() const { return FBaud; }
    std::size_t BytesWritten = 0;
    int LineMoves = 0;

private:
    struct TChunk {
        std::int64_t AtUs = 0;
        std::string Bytes;
        int Baud = 0;
    };

    bool SetDtr(bool AAsserted) override;
    bool SetRts(bool AAsserted) override;
    void Hold(int AMs) override;

    // Sets a modem line; EN held low puts the chip in reset and loses what it was sending.
    bool Move(bool &ALine, bool AAsserted);
    void Pass(std::int64_t AUs);
    void Queue(const TTestRomLoader::TOutput &AOutput, std::int64_t AFromUs);
    bool EnLow() const { return FRts && !FDtr; }
    bool BootLow() const { return BootHeld || (BootWired && FDtr && !FRts); }
    std::int64_t WireUs(std::size_t ABytes, int ABaud) const;
    bool Carries(int ABaud) const { return ABaud == FBaud && ABaud <= LineMaxBaud; }

    TTestRomLoader &FLoader;
    std::int64_t FNowUs = 0;
    int FBaud = 115200;
    bool FDtr = false;
    bool FRts = false;
    std::deque<TChunk> FInput;
};
