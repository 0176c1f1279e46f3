/*
 * Each request goes out SLIP-framed, and its reply is awaited on the port's clock while the chip's
 * text is gathered on the side. SYNC, ChangeBaudRate, DeflatedBlock and EndDeflated send once
 * through Execute. ReadReg, AttachFlash, BeginDeflated and FlashMd5 go through Succeeded, which
 * repeats until the loader reports success. A failed port write is remembered and ends the
 * repeats.
 */
#include "flasher/RomLoaderClient.h"

#include "flasher/Slip.h"

#include <algorithm>

namespace {

constexpr std::size_t Md5HexSize = 32;

bool IsLowerHex(const std::string &AText)
{
    return std::all_of(AText.begin(), AText.end(),
                       [](char AChar) { return (AChar >= '0' && AChar <= '9') || (AChar >= 'a' && AChar <= 'f'); });
}

// Only A to F are lowered, which is enough for hex digits; any other letter stays and then fails
// IsLowerHex.
std::string Lowered(std::string AText)
{
    for (char &Char : AText)
        if (Char >= 'A' && Char <= 'F')
            Char = static_cast<char>(Char - 'A' + 'a');
    return AText;
}

} // namespace

TRomLoaderClient::TRomLoaderClient(TFlashPort &APort) : FPort(APort)
{}

std::optional<TLoaderResponse> TRomLoaderClient::Execute(TLoaderOpcode AOpcode, const std::string &AData,
                                                         int ATimeoutMs, std::uint32_t AChecksum,
                                                         std::size_t APayloadSize)
{
    FReader.DropPacket();
    // A failed write marks the port as lost; Succeeded and the callers' PortFailed checks stop
    // trying on it.
    if (!FPort.Write(TSlip::Encode(TLoaderCommand::Packet(AOpcode, AData, AChecksum)))) {
        FPortFailed = true;
        return std::nullopt;
    }
    const std::int64_t Deadline = FPort.NowMs() + ATimeoutMs;
    // Left is recomputed after each read, so slow pieces share one deadline. With 3000 ms and a
    // first read returning after 1200 ms, the next read waits at most 1800 ms.
    for (std::int64_t Left = ATimeoutMs; Left > 0; Left = Deadline - FPort.NowMs()) {
        const std::string Chunk = FPort.Read(static_cast<int>(Left));
        const auto Packets = FReader.Feed(Chunk);
        FText += FReader.TakeText();
        // Trims to the newest MaxText bytes across calls, since the reader bounds only what it
        // holds between takes.
        if (FText.size() > TSlipReader::MaxText)
            FText.erase(0, FText.size() - TSlipReader::MaxText);
        for (const auto &Packet : Packets) {
            // Replies to other opcodes, such as the extra SYNC answers, are skipped. A packet
            // whose length field is wrong gives no command and is skipped too.
            if (TLoaderResponse::CommandOf(Packet) != static_cast<std::uint8_t>(AOpcode))
                continue;
            // A reply to this opcode that is too short for its payload and status is passed over,
            // and the wait goes on.
            if (auto Response = TLoaderResponse::Parse(Packet, APayloadSize))
                return Response;
        }
    }
    return std::nullopt;
}

std::optional<TLoaderResponse> TRomLoaderClient::Succeeded(TLoaderOpcode AOpcode, const std::string &AData,
                                                           int ATimeoutMs, std::size_t APayloadSize)
{
    // Each attempt is a fresh request. A reply that reports failure is retried like a lost one,
    // until the port write fails.
    for (int Attempt = 0; Attempt < Attempts && !FPortFailed; ++Attempt) {
        auto Response = Execute(AOpcode, AData, ATimeoutMs, 0, APayloadSize);
        if (Response && Response->Succeeded)
            return Response;
    }
    return std::nullopt;
}

bool TRomLoaderClient::Sync(int ATimeoutMs)
{
    const auto Response = Execute(TLoaderOpcode::Sync, TLoaderCommand::SyncData(), ATimeoutMs);
    return Response && Response->Succeeded;
}

std::optional<std::uint32_t> TRomLoaderClient::ReadReg(std::uint32_t AAddress)
{
    // The register's contents come in the reply's value field, not in its payload.
    const auto Response = Succeeded(TLoaderOpcode::ReadReg, TLoaderCommand::Word(AAddress), CommandTimeoutMs);
    if (!Response)
        return std::nullopt;
    return Response->Value;
}

bool TRomLoaderClient::AttachFlash(std::uint32_t AFlashSize)
{
    // The default SPI pins, and the word the ROM loader wants after them.
    if (!Succeeded(TLoaderOpcode::SpiAttach, TLoaderCommand::Word(0) + TLoaderCommand::Word(0), CommandTimeoutMs))
        return false;
    // A first word of 0, then the flash size, the block, sector and page sizes, and a last word of
    // 0xFFFF.
    const std::string Params = TLoaderCommand::Word(0) + TLoaderCommand::Word(AFlashSize)
                               + TLoaderCommand::Word(FlashBlockSize) + TLoaderCommand::Word(FlashSectorSize)
                               + TLoaderCommand::Word(FlashPageSize) + TLoaderCommand::Word(0xFFFF);
    return Succeeded(TLoaderOpcode::SpiSetParams, Params, CommandTimeoutMs).has_value();
}

bool TRomLoaderClient::ChangeBaudRate(std::uint32_t ABaud)
{
    // The second word is the current rate for a software loader; the ROM wants 0.
    const auto Response =
        Execute(TLoaderOpcode::ChangeBaudRate, TLoaderCommand::Word(ABaud) + TLoaderCommand::Word(0), CommandTimeoutMs);
    return Response && Response->Succeeded;
}

std::optional<TLoaderResponse> TRomLoaderClient::BeginDeflated(std::uint32_t AEraseSize, std::uint32_t ABlocks,
                                                               std::uint32_t ABlockSize, std::uint32_t AOffset,
                                                               bool AWithEncryptFlag, int ATimeoutMs)
{
    std::string Data = TLoaderCommand::Word(AEraseSize) + TLoaderCommand::Word(ABlocks)
                       + TLoaderCommand::Word(ABlockSize) + TLoaderCommand::Word(AOffset);
    // With AWithEncryptFlag set, a fifth word of 0 follows the four arguments.
    if (AWithEncryptFlag)
        Data += TLoaderCommand::Word(0);
    return Succeeded(TLoaderOpcode::FlashDeflBegin, Data, ATimeoutMs);
}

std::optional<TLoaderResponse> TRomLoaderClient::DeflatedBlock(const std::string &ABlock, std::uint32_t ASequence,
                                                               int ATimeoutMs)
{
    const std::string Data = TLoaderCommand::Word(static_cast<std::uint32_t>(ABlock.size()))
                             + TLoaderCommand::Word(ASequence) + TLoaderCommand::Word(0) + TLoaderCommand::Word(0)
                             + ABlock;
    // Goes through Execute rather than Succeeded, so a lost or failed reply comes back to the
    // caller, which decides whether the block goes again.
    return Execute(TLoaderOpcode::FlashDeflData, Data, ATimeoutMs, TLoaderCommand::Checksum(ABlock));
}

bool TRomLoaderClient::EndDeflated()
{
    // 1: run the firmware rather than restart; the hard reset that follows starts it cleanly.
    const auto Response = Execute(TLoaderOpcode::FlashDeflEnd, TLoaderCommand::Word(1), SyncTimeoutMs * 5);
    return Response && Response->Succeeded;
}

std::optional<std::string> TRomLoaderClient::FlashMd5(std::uint32_t AOffset, std::uint32_t ASize, int ATimeoutMs)
{
    const std::string Data =
        TLoaderCommand::Word(AOffset) + TLoaderCommand::Word(ASize) + TLoaderCommand::Word(0) + TLoaderCommand::Word(0);
    // The ROM returns the digest as 32 characters before its status, hence the payload size.
    const auto Response = Succeeded(TLoaderOpcode::SpiFlashMd5, Data, ATimeoutMs, Md5HexSize);
    if (!Response)
        return std::nullopt;
    std::string Hex = Lowered(Response->Payload);
    // Parse already took exactly 32 payload bytes, so only the digits need checking.
    if (!IsLowerHex(Hex))
        return std::nullopt;
    return Hex;
}

std::string TRomLoaderClient::TakeText()
{
    std::string Text;
    Text.swap(FText);
    return Text;
}
