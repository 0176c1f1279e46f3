/*
 * Keeps a simulated clock in microseconds and a queue of timed chunks from the loader. Write
 * advances the clock by the bytes' wire time, then feeds the loader. Read advances to the next
 * chunk or to the end of its wait. A line move that leaves EN low puts the loader in reset, and a
 * later passing of time with EN high starts it again.
 */
#include "common/SimulatedFlashPort.h"

#include <algorithm>

namespace {

constexpr std::size_t PieceSize = 7;

} // namespace

TSimulatedFlashPort::TSimulatedFlashPort(TTestRomLoader &ALoader) : FLoader(ALoader)
{}

// At 115200 baud, 7 bytes take 7*10*1000000/115200 = 607 µs, with integer division.
std::int64_t TSimulatedFlashPort::WireUs(std::size_t ABytes, int ABaud) const
{
    // Ten bits a byte: start, eight data, stop.
    return static_cast<std::int64_t>(ABytes) * 10 * 1000000 / ABaud;
}

void TSimulatedFlashPort::Queue(const TTestRomLoader::TOutput &AOutput, std::int64_t AFromUs)
{
    // A reply starts after its delay but never before the last queued chunk, so replies keep their
    // order. Each piece of up to 7 bytes is stamped with the time its last byte arrives.
    std::int64_t At = std::max(AFromUs + AOutput.DelayUs, FInput.empty() ? 0 : FInput.back().AtUs);
    for (std::size_t From = 0; From < AOutput.Bytes.size(); From += PieceSize) {
        const std::string Piece = AOutput.Bytes.substr(From, PieceSize);
        At += WireUs(Piece.size(), AOutput.Baud);
        FInput.push_back({At, Piece, AOutput.Baud});
    }
}

void TSimulatedFlashPort::Pass(std::int64_t AUs)
{
    FNowUs += AUs;
    if (FLoader.Mode() == TTestRomLoader::TMode::Reset && !EnLow())
        Queue(FLoader.Start(BootLow()), FNowUs);
}

bool TSimulatedFlashPort::Write(const std::string &ABytes)
{
    // A write that would pass WritableBytes is refused whole, and none of its bytes are counted.
    if (BytesWritten + ABytes.size() > WritableBytes)
        return false;
    BytesWritten += ABytes.size();
    Pass(WireUs(ABytes.size(), FBaud));
    // Bytes sent at a rate the loader is not at still take their time but never reach it.
    if (!Carries(FLoader.Baud()))
        return true;
    for (const auto &Output : FLoader.Receive(ABytes))
        Queue(Output, FNowUs);
    return true;
}

std::string TSimulatedFlashPort::Read(int AWaitMs)
{
    const std::int64_t Until = FNowUs + static_cast<std::int64_t>(AWaitMs) * 1000;
    // When nothing arrives within the wait, the whole wait passes and the read returns empty.
    if (FInput.empty() || FInput.front().AtUs > Until) {
        Pass(Until - FNowUs);
        return {};
    }
    Pass(std::max<std::int64_t>(0, FInput.front().AtUs - FNowUs));
    std::string Bytes;
    while (!FInput.empty() && FInput.front().AtUs <= FNowUs) {
        const TChunk &Chunk = FInput.front();
        // A chunk at another rate than the port's, or above LineMaxBaud, becomes zero bytes
        // numbering half its length plus one: 7 bytes become 4.
        Bytes += Carries(Chunk.Baud) ? Chunk.Bytes : std::string(Chunk.Bytes.size() / 2 + 1, '\0');
        FInput.pop_front();
    }
    return Bytes;
}

void TSimulatedFlashPort::DiscardInput()
{
    while (!FInput.empty() && FInput.front().AtUs <= FNowUs)
        FInput.pop_front();
}

bool TSimulatedFlashPort::SetBaudRate(int ABaud)
{
    if (ABaud > PortMaxBaud)
        return false;
    FBaud = ABaud;
    return true;
}

void TSimulatedFlashPort::PressEn()
{
    FLoader.HoldInReset();
    FInput.clear();
    Pass(1000);
}

bool TSimulatedFlashPort::SetDtr(bool AAsserted)
{
    return Move(FDtr, AAsserted);
}

bool TSimulatedFlashPort::SetRts(bool AAsserted)
{
    return Move(FRts, AAsserted);
}

bool TSimulatedFlashPort::Move(bool &ALine, bool AAsserted)
{
    if (!HasModemLines)
        return false;
    ++LineMoves;
    ALine = AAsserted;
    if (EnLow()) {
        FLoader.HoldInReset();
        FInput.clear();
    }
    return true;
}

void TSimulatedFlashPort::Hold(int AMs)
{
    Pass(static_cast<std::int64_t>(AMs) * 1000);
}
