#pragma once

#include <zlib.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// A chip of the ESP32 family as the installer meets it: its ROM loader with its own SLIP
// reader, its answers with four status bytes, a 4 MB NOR flash that erases whole 4 KB sectors
// and whose writes can only clear bits, and the faults of a real line.
struct TLoaderPersona {
    std::string Name;
    std::uint32_t Magic = 0;
    // FLASH_DEFL_BEGIN's fifth word, whether to encrypt.
    bool BeginTakesEncryptFlag = false;
    std::string FlashBootLine;
    std::string DownloadBootLine;
    // Where the firmware's image starts in flash, and the chip number its header must carry for
    // the chip to start it.
    std::uint32_t FlashOffset = 0;
    std::uint16_t ImageChipId = 0;

    static TLoaderPersona Esp32();
    static TLoaderPersona Esp32S2();
    static TLoaderPersona Esp32S3();
    static TLoaderPersona Esp32C3();
};

// Faults, the data requests counted from 1 as they come (a block sent again counts again).
struct TLoaderFaults {
    int SyncsIgnored = 2;
    std::set<int> LostDataReplies;
    std::set<int> CorruptedDataReplies;
    // A byte of the block is damaged on its way to the chip.
    std::set<int> CorruptedDataRequests;
    int StallAtData = 0;
    int StallMs = 0;
    // The chip restarts from flash when this data request comes.
    int ResetAtData = 0;
    // A worn flash byte whose bits stay cleared, at this address (0: none).
    std::uint32_t StuckByte = 0;
};

class TTestRomLoader
{
public:
    static constexpr std::uint32_t FlashSize = 0x400000;
    static constexpr std::uint32_t SectorSize = 0x1000;
    // What a register read answers outside the chip's magic: both SLIP bytes inside.
    static constexpr std::uint32_t EscapedRegister = 0x3FF00050;
    static constexpr std::uint32_t EscapedValue = 0xDBC0DBC0;

    enum class TMode { Reset, Firmware, Download };

    // Bytes going out of the chip, DelayUs after the request came in, at the rate Baud.
    struct TOutput {
        std::string Bytes;
        std::int64_t DelayUs = 0;
        int Baud = 0;
    };

    TTestRomLoader(TLoaderPersona APersona, TLoaderFaults AFaults = {});
    ~TTestRomLoader();

    // The chip leaves reset, in its loader when ADownload (BOOT low), else from flash; answers
    // what it prints. From flash it reaches MicroPython's prompt only when the flash holds an
    // image for this chip at its offset, and tells an invalid header otherwise.
    TOutput Start(bool ADownload);
    void HoldInReset() { FMode = TMode::Reset; }
    // Bytes that reach the chip's UART at its rate.
    std::vector<TOutput> Receive(const std::string &ABytes);

    TMode Mode() const { return FMode; }
    int Baud() const { return FBaud; }
    const std::string &Flash() const { return FFlash; }
    bool HoldsFirmware() const;
    // Old contents, so that whatever is not erased before a write shows.
    void FillFlash(char AByte) { FFlash.assign(FlashSize, AByte); }

    int Starts = 0;
    int DataRequests = 0;
    int Begins = 0;
    int Md5Requests = 0;
    // The line rate the blocks that were written came at.
    std::set<int> DataBauds;

private:
    std::vector<TOutput> Handle(const std::string &APacket);
    std::vector<TOutput> HandleData(const std::string &AData, std::uint32_t AChecksum);
    TOutput Reply(std::uint8_t ACommand, std::uint32_t AValue = 0, const std::string &APayload = {},
                  std::uint8_t AError = 0) const;
    // Inflates ABlock into the flash; false when the stream is damaged or runs past the flash.
    bool Inflate(const std::string &ABlock, std::size_t &AWritten);
    void EndInflater();

    TLoaderPersona FPersona;
    TLoaderFaults FFaults;
    TMode FMode = TMode::Firmware;
    int FBaud = 115200;
    std::string FFlash;
    std::string FPacket;
    bool FInPacket = false;
    bool FEscaped = false;
    int FSyncs = 0;
    bool FAttached = false;
    bool FInflating = false;
    bool FStreamEnded = false;
    z_stream FStream{};
    std::uint32_t FWriteAt = 0;
    // Writes go on past the erased sectors, into whatever the flash held.
    std::uint32_t FWriteEnd = 0;
    std::uint32_t FNextSequence = 0;
};
