/*
 * Plays an ESP32-family ROM loader over a simulated UART: Start boots the chip into download or
 * firmware mode, Receive unframes SLIP packets while in download mode and passes each to Handle,
 * which checks the command's length and answers through Reply, framed again by Framed. DeflBegin
 * erases sectors and opens a zlib stream, each DeflData block goes through HandleData's checksum
 * and sequence checks into Inflate, which ANDs the output into the 4 MB flash string, and Md5
 * hashes a flash region. The faults in TLoaderFaults act at chosen data requests, and each answer
 * carries the delay and line rate it goes out at.
 */
#include "common/TestRomLoader.h"

#include <QCryptographicHash>

#include <utility>

namespace {

// A register read at this address answers the persona's Magic; any other address answers 0 unless
// it is EscapedRegister.
constexpr std::uint32_t ChipMagicAddress = 0x40001000;
// Start sets this rate again on every reset, so a changed rate lasts only until the next Start.
constexpr int RomBaud = 115200;
// How long the flash takes to erase one sector and to program one 256-byte page.
constexpr std::int64_t EraseUsPerSector = 30000;
constexpr std::int64_t ProgramUsPerPage = 500;
// The ROM answers each SYNC with more than one reply.
constexpr int SyncReplies = 4;

// Command bytes, the second byte of each request and of its answer.
enum : std::uint8_t {
    Sync = 0x08,
    ReadReg = 0x0A,
    SpiSetParams = 0x0B,
    SpiAttach = 0x0D,
    ChangeBaudRate = 0x0F,
    DeflBegin = 0x10,
    DeflData = 0x11,
    DeflEnd = 0x12,
    Md5 = 0x13,
};

// Error codes carried in an answer's status bytes; 0 means success.
enum : std::uint8_t { InvalidMessage = 0x05, FailedToAct = 0x06, BadChecksum = 0x07, DeflateError = 0x0B };

// Reads the little-endian 32-bit word at AIndex, e.g. bytes 01 02 03 04 give 0x04030201; the
// caller must make sure four bytes are there.
std::uint32_t WordAt(const std::string &AData, std::size_t AIndex)
{
    std::uint32_t Value = 0;
    for (int Byte = 3; Byte >= 0; --Byte)
        Value = (Value << 8) | static_cast<unsigned char>(AData[AIndex + Byte]);
    return Value;
}

// Inverse of WordAt: four bytes, lowest first.
std::string Word(std::uint32_t AValue)
{
    std::string Bytes;
    for (int Byte = 0; Byte < 4; ++Byte)
        Bytes.push_back(static_cast<char>((AValue >> (8 * Byte)) & 0xFF));
    return Bytes;
}

// The chip's own SLIP writer.
std::string Framed(const std::string &APacket)
{
    // Each frame opens and closes with 0xC0; inside, 0xC0 becomes DB DC and 0xDB becomes DB DD, so
    // the delimiter never appears in the body.
    std::string Frame = "\xC0";
    for (const char Byte : APacket) {
        if (Byte == '\xC0')
            Frame += "\xDB\xDC";
        else if (Byte == '\xDB')
            Frame += "\xDB\xDD";
        else
            Frame.push_back(Byte);
    }
    return Frame + "\xC0";
}

} // namespace

// Each persona gives, in order, Name, Magic, BeginTakesEncryptFlag, the two boot lines,
// FlashOffset and ImageChipId; here the image sits at 0x1000 and DeflBegin takes 16 data bytes.
TLoaderPersona TLoaderPersona::Esp32()
{
    return {"ESP32",
            0x00F01D83,
            false,
            "rst:0x1 (POWERON_RESET),boot:0x13 (SPI_FAST_FLASH_BOOT)",
            "rst:0x1 (POWERON_RESET),boot:0x3 (DOWNLOAD_BOOT(UART0/UART1/SDIO_REI_REO_V2))",
            0x1000,
            0};
}

TLoaderPersona TLoaderPersona::Esp32S2()
{
    return {"ESP32-S2",
            0x000007C6,
            true,
            "rst:0x1 (POWERON),boot:0x8 (SPI_FAST_FLASH_BOOT)",
            "rst:0x1 (POWERON),boot:0x0 (DOWNLOAD(USB/UART0/1))",
            0x1000,
            2};
}

TLoaderPersona TLoaderPersona::Esp32S3()
{
    return {"ESP32-S3",
            0x00000009,
            true,
            "rst:0x1 (POWERON),boot:0x8 (SPI_FAST_FLASH_BOOT)",
            "rst:0x1 (POWERON),boot:0x0 (DOWNLOAD(USB/UART0))",
            0x0,
            9};
}

TLoaderPersona TLoaderPersona::Esp32C3()
{
    return {"ESP32-C3",
            0x1B31506F,
            true,
            "rst:0x1 (POWERON),boot:0xc (SPI_FAST_FLASH_BOOT)",
            "rst:0x1 (POWERON),boot:0x4 (DOWNLOAD(USB/UART0/1))",
            0x0,
            5};
}

// The flash starts fully erased, every byte 0xFF.
TTestRomLoader::TTestRomLoader(TLoaderPersona APersona, TLoaderFaults AFaults)
    : FPersona(std::move(APersona)), FFaults(std::move(AFaults)), FFlash(FlashSize, '\xFF')
{}

// Frees the zlib stream if a write is still open.
TTestRomLoader::~TTestRomLoader()
{
    EndInflater();
}

// Every reset clears the SLIP reader, the sync count, the SPI attach and any open write, and
// returns the line to the ROM rate; each branch prints its banner 1000 us after reset.
TTestRomLoader::TOutput TTestRomLoader::Start(bool ADownload)
{
    ++Starts;
    FBaud = RomBaud;
    FPacket.clear();
    FInPacket = false;
    FSyncs = 0;
    FAttached = false;
    EndInflater();
    if (ADownload) {
        FMode = TMode::Download;
        return {"\r\n" + FPersona.DownloadBootLine + "\r\nwaiting for download\r\n", 1000, RomBaud};
    }
    FMode = TMode::Firmware;
    // With no image, the chip prints the first word at the image offset as eight hex digits, read
    // little-endian by WordAt, e.g. 0xffffffff for erased flash.
    if (!HoldsFirmware()) {
        static const char Digits[] = "0123456789abcdef";
        std::string Header = "0x";
        const std::uint32_t Word = WordAt(FFlash, FPersona.FlashOffset);
        for (int Shift = 28; Shift >= 0; Shift -= 4)
            Header.push_back(Digits[(Word >> Shift) & 0xF]);
        return {"\r\n" + FPersona.FlashBootLine + "\r\ninvalid header: " + Header + "\r\n", 1000, RomBaud};
    }
    return {"\r\n" + FPersona.FlashBootLine + "\r\nMicroPython v1.22.2 on 2024-01-05; " + FPersona.Name
                + " module\r\nType \"help()\" for more information.\r\n>>> ",
            1000, RomBaud};
}

// An image counts when its first byte is 0xE9 and the 16-bit little-endian value at bytes 12 and
// 13 matches the persona's ImageChipId.
bool TTestRomLoader::HoldsFirmware() const
{
    const std::uint32_t At = FPersona.FlashOffset;
    const auto ChipId = static_cast<std::uint16_t>(static_cast<unsigned char>(FFlash[At + 12])
                                                   | (static_cast<unsigned char>(FFlash[At + 13]) << 8));
    return FFlash[At] == '\xE9' && ChipId == FPersona.ImageChipId;
}

// Bytes count only in download mode; a reset from inside Handle (ResetAtData) leaves it, so the
// rest of ABytes is dropped at the next byte.
std::vector<TTestRomLoader::TOutput> TTestRomLoader::Receive(const std::string &ABytes)
{
    std::vector<TOutput> Outputs;
    for (const char Byte : ABytes) {
        if (FMode != TMode::Download)
            return Outputs;
        // 0xC0 both closes a packet and opens the next, so back-to-back delimiters give empty
        // packets, which are skipped, and bytes before the first 0xC0 are ignored.
        if (Byte == '\xC0') {
            if (FInPacket && !FPacket.empty())
                for (auto &Output : Handle(FPacket))
                    Outputs.push_back(std::move(Output));
            FInPacket = true;
            FPacket.clear();
            FEscaped = false;
        } else if (!FInPacket) {
            continue;
        } else if (FEscaped) {
            // An escape followed by a byte other than DC or DD keeps that byte as it stands.
            FPacket.push_back(Byte == '\xDC' ? '\xC0' : Byte == '\xDD' ? '\xDB' : Byte);
            FEscaped = false;
        } else if (Byte == '\xDB') {
            FEscaped = true;
        } else {
            FPacket.push_back(Byte);
        }
    }
    return Outputs;
}

TTestRomLoader::TOutput TTestRomLoader::Reply(std::uint8_t ACommand, std::uint32_t AValue, const std::string &APayload,
                                              std::uint8_t AError) const
{
    // The payload is followed by the status: a failure flag (1 when AError is nonzero) and the
    // error code.
    const std::string Data = APayload + std::string(1, AError ? '\x01' : '\0') + static_cast<char>(AError) + "\0\0";
    // Answer header: direction byte 1, the command, the data length little-endian, then the 32-bit
    // value word before the data.
    std::string Packet = "\x01";
    Packet.push_back(static_cast<char>(ACommand));
    Packet.push_back(static_cast<char>(Data.size() & 0xFF));
    Packet.push_back(static_cast<char>(Data.size() >> 8));
    return {Framed(Packet + Word(AValue) + Data), 0, FBaud};
}

std::vector<TTestRomLoader::TOutput> TTestRomLoader::Handle(const std::string &APacket)
{
    // A request has direction byte 0 and an 8-byte header: command, 16-bit little-endian data
    // length and a checksum word that only DeflData uses; anything shorter or in the other
    // direction gets no answer.
    if (APacket.size() < 8 || APacket[0] != '\0')
        return {};
    const auto Command = static_cast<std::uint8_t>(APacket[1]);
    const std::size_t Size = static_cast<unsigned char>(APacket[2]) | (static_cast<unsigned char>(APacket[3]) << 8);
    // A length field that disagrees with the bytes received is answered with InvalidMessage.
    if (APacket.size() != 8 + Size)
        return {Reply(Command, 0, {}, InvalidMessage)};
    const std::string Data = APacket.substr(8);
    switch (Command) {
    case Sync: {
        // The short-circuit counts only well-sized syncs; with SyncsIgnored 2 the first two get no
        // answer and the third gets SyncReplies identical answers.
        if (Data.size() != 36 || FSyncs++ < FFaults.SyncsIgnored)
            return {};
        return std::vector<TOutput>(SyncReplies, Reply(Sync));
    }
    case ReadReg:
        if (Data.size() != 4)
            return {Reply(Command, 0, {}, InvalidMessage)};
        if (WordAt(Data, 0) == ChipMagicAddress)
            return {Reply(Command, FPersona.Magic)};
        // Framed escapes each of EscapedValue's four bytes, so this answer runs four bytes longer
        // on the line.
        return {Reply(Command, WordAt(Data, 0) == EscapedRegister ? EscapedValue : 0)};
    case SpiAttach:
        if (Data.size() != 8)
            return {Reply(Command, 0, {}, InvalidMessage)};
        FAttached = true;
        return {Reply(Command)};
    case SpiSetParams:
        // The second word is the flash size the host announces; anything above FlashSize is
        // refused.
        if (Data.size() != 24 || WordAt(Data, 4) > FlashSize)
            return {Reply(Command, 0, {}, InvalidMessage)};
        return {Reply(Command)};
    case ChangeBaudRate: {
        // The first word is the new rate; the second must be 0.
        if (Data.size() != 8 || WordAt(Data, 4) != 0)
            return {Reply(Command, 0, {}, InvalidMessage)};
        // Answered at the old rate, then the UART changes.
        TOutput Answer = Reply(Command);
        FBaud = static_cast<int>(WordAt(Data, 0));
        return {Answer};
    }
    case DeflBegin: {
        // Begin needs an earlier SpiAttach; its data is four words, plus the encrypt flag on
        // personas that take it.
        if (Data.size() != (FPersona.BeginTakesEncryptFlag ? 20u : 16u) || !FAttached)
            return {Reply(Command, 0, {}, InvalidMessage)};
        const std::uint32_t Size = WordAt(Data, 0);
        const std::uint32_t Offset = WordAt(Data, 12);
        // Offset must be sector-aligned; checking Size first keeps FlashSize - Size from wrapping,
        // so Offset + Size never passes the end.
        if (Offset % SectorSize != 0 || Size > FlashSize || Offset > FlashSize - Size)
            return {Reply(Command, 0, {}, InvalidMessage)};
        // Erase rounds up to whole sectors: Size 0x1001 erases 2 sectors, 0x2000 bytes, and delays
        // the answer by 60000 us.
        const std::uint32_t Sectors = (Size + SectorSize - 1) / SectorSize;
        // Replacing with an equal-length run keeps the flash string at FlashSize.
        FFlash.replace(Offset, Sectors * SectorSize, Sectors * SectorSize, '\xFF');
        EndInflater();
        inflateInit(&FStream);
        FInflating = true;
        FStreamEnded = false;
        FWriteAt = Offset;
        FWriteEnd = FlashSize;
        // Sequence numbers restart at 0 for each begin.
        FNextSequence = 0;
        ++Begins;
        TOutput Answer = Reply(Command);
        Answer.DelayUs = Sectors * EraseUsPerSector;
        return {Answer};
    }
    case DeflData:
        // The checksum is the request's second header word.
        return HandleData(Data, WordAt(APacket, 4));
    case DeflEnd:
        // Ends the stream whether or not it finished; later data blocks get FailedToAct.
        EndInflater();
        return {Reply(Command)};
    case Md5: {
        ++Md5Requests;
        if (Data.size() != 16)
            return {Reply(Command, 0, {}, InvalidMessage)};
        const std::uint32_t Offset = WordAt(Data, 0);
        const std::uint32_t Size = WordAt(Data, 4);
        if (Size > FlashSize || Offset > FlashSize - Size)
            return {Reply(Command, 0, {}, InvalidMessage)};
        // The digest goes back as 32 lowercase hex characters in the payload.
        const QByteArray Region = QByteArray::fromStdString(FFlash.substr(Offset, Size));
        const std::string Hex = QCryptographicHash::hash(Region, QCryptographicHash::Md5).toHex().toStdString();
        return {Reply(Command, 0, Hex)};
    }
    default:
        return {Reply(Command, 0, {}, InvalidMessage)};
    }
}

std::vector<TTestRomLoader::TOutput> TTestRomLoader::HandleData(const std::string &AData, std::uint32_t AChecksum)
{
    // Counted before any check, so rejected, resent and lost blocks all take a number.
    const int Request = ++DataRequests;
    // The reset answers the firmware boot text instead of a reply and leaves download mode.
    if (Request == FFaults.ResetAtData)
        return {Start(false)};
    // The data holds a 16-byte header whose first word must equal the block's length and whose
    // second is the sequence number.
    if (AData.size() < 16 || WordAt(AData, 0) != AData.size() - 16)
        return {Reply(DeflData, 0, {}, InvalidMessage)};
    std::string Block = AData.substr(16);
    // The damage flips one bit after arrival, so the checksum below catches it and the answer is
    // BadChecksum.
    if (FFaults.CorruptedDataRequests.contains(Request))
        Block[Block.size() / 2] = static_cast<char>(Block[Block.size() / 2] ^ 0x20);
    // Checksum: 0xEF XORed with every block byte; an empty block sums to 0xEF.
    std::uint8_t Sum = 0xEF;
    for (const char Byte : Block)
        Sum ^= static_cast<std::uint8_t>(Byte);
    if (Sum != AChecksum)
        return {Reply(DeflData, 0, {}, BadChecksum)};
    const std::uint32_t Sequence = WordAt(AData, 4);
    // Checked in order: no open stream, a resend of the last accepted block (answered 0, nothing
    // written), a sequence out of place, then a stream error; only the expected block advances
    // FNextSequence.
    std::uint8_t Error = 0;
    std::size_t Written = 0;
    if (!FInflating)
        Error = FailedToAct;
    // A block sent again because its answer was lost is answered again, not written twice.
    else if (Sequence + 1 == FNextSequence)
        Error = 0;
    else if (Sequence != FNextSequence)
        Error = InvalidMessage;
    else if (!Inflate(Block, Written))
        Error = DeflateError;
    else
        ++FNextSequence;
    // Resends answered 0 record their rate here too.
    if (Error == 0)
        DataBauds.insert(FBaud);
    // A lost reply still leaves the block written and the sequence advanced, so the host's resend
    // takes the resend case.
    if (FFaults.LostDataReplies.contains(Request))
        return {};
    TOutput Answer = Reply(DeflData, 0, {}, Error);
    // Delay per started 256-byte page of inflated output: 300 bytes give 2 pages, 1000 us.
    Answer.DelayUs = static_cast<std::int64_t>((Written + 255) / 256) * ProgramUsPerPage;
    // Bytes[3] is the low byte of the framed reply's length field, after 0xC0, the direction and
    // the command, none of which need escaping, so the host sees a length that disagrees.
    if (FFaults.CorruptedDataReplies.contains(Request))
        Answer.Bytes[3] = static_cast<char>(Answer.Bytes[3] + 1);
    // A stall only lengthens this reply's delay.
    if (Request == FFaults.StallAtData)
        Answer.DelayUs += FFaults.StallMs * std::int64_t{1000};
    return {Answer};
}

bool TTestRomLoader::Inflate(const std::string &ABlock, std::size_t &AWritten)
{
    // Data after the stream's end is refused.
    if (FStreamEnded)
        return false;
    // zlib takes a non-const input pointer, so the block is copied.
    std::string Input = ABlock;
    FStream.next_in = reinterpret_cast<Bytef *>(Input.data());
    FStream.avail_in = static_cast<uInt>(Input.size());
    char Out[4096];
    // Inflates in 4096-byte chunks until the block's input is used up; the stream carries over
    // between blocks.
    while (FStream.avail_in > 0) {
        FStream.next_out = reinterpret_cast<Bytef *>(Out);
        FStream.avail_out = sizeof Out;
        // zlib checks the stream's Adler-32 when it reaches the end.
        const int Status = inflate(&FStream, Z_NO_FLUSH);
        if (Status != Z_OK && Status != Z_STREAM_END)
            return false;
        const std::size_t Produced = sizeof Out - FStream.avail_out;
        // Output that would pass FWriteEnd fails the block; bytes already written stay.
        if (Produced > FWriteEnd - FWriteAt)
            return false;
        // NOR flash: a write can only clear bits.
        for (std::size_t Index = 0; Index < Produced; ++Index)
            FFlash[FWriteAt + Index] = static_cast<char>(FFlash[FWriteAt + Index] & Out[Index]);
        // The stuck byte is cleared again after each chunk, so no later write can set it.
        if (FFaults.StuckByte != 0)
            FFlash[FFaults.StuckByte] = '\0';
        FWriteAt += static_cast<std::uint32_t>(Produced);
        AWritten += Produced;
        if (Status == Z_STREAM_END) {
            FStreamEnded = true;
            // Input left after the end means trailing bytes, which fail the block.
            return FStream.avail_in == 0;
        }
        // No output while input remains means zlib made no progress, counted as a failure so the
        // loop cannot spin.
        if (Produced == 0 && FStream.avail_in > 0)
            return false;
    }
    return true;
}

// Calling it again, or with no stream open, does nothing.
void TTestRomLoader::EndInflater()
{
    if (FInflating)
        inflateEnd(&FStream);
    FInflating = false;
}
