#pragma once

#include "flasher/FlashPort.h"
#include "flasher/LoaderCommand.h"
#include "flasher/LoaderResponse.h"
#include "flasher/SlipReader.h"

#include <cstdint>
#include <optional>
#include <string>

// Speaks to a chip's ROM loader through a flash port: one request, then its reply, read in as
// many pieces as it comes in until ATimeoutMs have passed on the port's clock. Replies to other
// commands (the extra answers a ROM gives to SYNC, a late answer to an earlier request) are
// passed over; what the chip prints between packets is kept for whoever reads its boot lines.
// The commands that change nothing are tried again when their reply is lost or damaged.
class TRomLoaderClient
{
public:
    static constexpr int CommandTimeoutMs = 3000;
    static constexpr int SyncTimeoutMs = 100;
    static constexpr int Attempts = 3;
    static constexpr std::uint32_t FlashBlockSize = 0x10000;
    static constexpr std::uint32_t FlashSectorSize = 0x1000;
    static constexpr std::uint32_t FlashPageSize = 0x100;

    explicit TRomLoaderClient(TFlashPort &APort);

    // The reply to one request, none when no whole reply came in time. APayloadSize is the
    // length of the data the command returns before its status bytes.
    std::optional<TLoaderResponse> Execute(TLoaderOpcode AOpcode, const std::string &AData, int ATimeoutMs,
                                           std::uint32_t AChecksum = 0, std::size_t APayloadSize = 0);

    // One SYNC, true when the loader answered it.
    bool Sync(int ATimeoutMs = SyncTimeoutMs);
    // The 32-bit word at AAddress.
    std::optional<std::uint32_t> ReadReg(std::uint32_t AAddress);
    // Attaches the chip's own SPI flash and tells the ROM its size.
    bool AttachFlash(std::uint32_t AFlashSize);
    // Asks the loader to go to ABaud; it answers at the rate it had.
    bool ChangeBaudRate(std::uint32_t ABaud);
    // Starts a compressed write: the ROM erases AEraseSize bytes from AOffset first.
    std::optional<TLoaderResponse> BeginDeflated(std::uint32_t AEraseSize, std::uint32_t ABlocks,
                                                 std::uint32_t ABlockSize, std::uint32_t AOffset, bool AWithEncryptFlag,
                                                 int ATimeoutMs);
    // One block of the compressed stream, numbered from 0; sent once.
    std::optional<TLoaderResponse> DeflatedBlock(const std::string &ABlock, std::uint32_t ASequence, int ATimeoutMs);
    // Ends the compressed write and leaves the loader for the firmware; the ROM may not answer.
    bool EndDeflated();
    // The MD5 of ASize bytes of flash from AOffset as 32 lowercase hex digits, as the ROM
    // computes it.
    std::optional<std::string> FlashMd5(std::uint32_t AOffset, std::uint32_t ASize, int ATimeoutMs);

    // What the chip printed between packets since the last call.
    std::string TakeText();
    // Whether the last write to the port failed (the port is gone).
    bool PortFailed() const { return FPortFailed; }

private:
    std::optional<TLoaderResponse> Succeeded(TLoaderOpcode AOpcode, const std::string &AData, int ATimeoutMs,
                                             std::size_t APayloadSize = 0);

    TFlashPort &FPort;
    TSlipReader FReader;
    std::string FText;
    bool FPortFailed = false;
};
