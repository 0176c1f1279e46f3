/*
 * Unit tests for the parts of the serial flashing protocol that need no chip: SLIP framing and
 * reading, request packets and checksums, reply parsing, chip and image identification, boot-text
 * inspection and the modem-line reset sequence. Each test feeds fixed byte strings or a recording
 * line set to a static helper or a small reader and compares the exact result, so the expected
 * strings also serve as a byte-level description of the protocol. Tests share no state; only
 * TSlipReader carries buffered bytes and text from one Feed call to the next within a test.
 */
#include "common/FirmwareFile.h"
#include "common/RecordingModemLines.h"
#include "flasher/ChipFamily.h"
#include "flasher/DownloadReset.h"
#include "flasher/FirmwareImage.h"
#include "flasher/LoaderCommand.h"
#include "flasher/LoaderEntry.h"
#include "flasher/LoaderResponse.h"
#include "flasher/Slip.h"
#include "flasher/SlipReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

// Both SLIP bytes inside a packet are escaped, the escape byte first so it is not escaped twice.
TEST(FlashSlip, EscapesEndAndEscapeBytes)
{
    // 0xC0 becomes DB DC and 0xDB becomes DB DD, and the packet is framed by one 0xC0 at each end.
    EXPECT_EQ(TSlip::Encode("\x01\xC0\x02\xDB\x03"s), "\xC0\x01\xDB\xDC\x02\xDB\xDD\x03\xC0"s);
    // The 0xDC after the escape byte is an ordinary byte and stays as it is; only its preceding
    // 0xDB becomes DB DD.
    EXPECT_EQ(TSlip::Encode("\xDB\xDC"s), "\xC0\xDB\xDD\xDC\xC0"s);
    // An empty packet is still framed, giving two END bytes back to back.
    EXPECT_EQ(TSlip::Encode(""), "\xC0\xC0"s);
}

// A packet read one byte at a time comes out whole and unescaped; the boot text around it is
// kept apart.
TEST(FlashSlip, ReaderJoinsPiecesAndKeepsTextApart)
{
    // The packet holds all four special bytes, so decoding must undo both escapes and keep the
    // bare DC and DD.
    const std::string Packet = "\x01\x0A\xC0\xDB\xDC\xDD"s;
    const std::string Stream = "boot:0x3\r\n"s + TSlip::Encode(Packet) + "waiting"s;
    TSlipReader Reader;
    std::vector<std::string> Packets;
    // Feeding single bytes checks that a frame split across many reads is assembled in the
    // reader's buffer before it is returned.
    for (const char Byte : Stream)
        for (auto &Each : Reader.Feed(std::string(1, Byte)))
            Packets.push_back(Each);
    ASSERT_EQ(Packets.size(), 1u);
    EXPECT_EQ(Packets[0], Packet);
    EXPECT_EQ(Reader.TakeText(), "boot:0x3\r\nwaiting");
}

// A broken escape or an overlong packet is dropped, and the next packet still reads.
TEST(FlashSlip, ReaderDropsDamagedPackets)
{
    TSlipReader Reader;
    // 0xDB followed by 0x41 is no valid escape, so the whole frame yields nothing.
    EXPECT_TRUE(Reader.Feed("\xC0\x01\xDB\x41\x02\xC0"s).empty());
    // One byte past MaxPacket is enough to drop the frame.
    EXPECT_TRUE(Reader.Feed("\xC0"s + std::string(TSlipReader::MaxPacket + 1, 'x') + "\xC0"s).empty());
    // After both drops the reader still starts cleanly on the next END byte.
    const auto Packets = Reader.Feed("\xC0\x01\x02\xC0"s);
    ASSERT_EQ(Packets.size(), 1u);
    EXPECT_EQ(Packets[0], "\x01\x02"s);
}

// A request: direction, command, 16-bit size, 32-bit checksum, data, all little-endian.
TEST(FlashCommand, PacketHasHeaderThenData)
{
    const std::string Packet = TLoaderCommand::Packet(TLoaderOpcode::ReadReg, TLoaderCommand::Word(0x40001000), 0x1234);
    // Direction 00, opcode 0A, size 04 00, checksum 34 12 00 00, then 0x40001000 as 00 10 00 40.
    EXPECT_EQ(Packet, "\x00\x0A\x04\x00\x34\x12\x00\x00\x00\x10\x00\x40"s);
    const std::string Sync = TLoaderCommand::SyncData();
    ASSERT_EQ(Sync.size(), 36u);
    // 36 bytes: the four fixed bytes, then 32 bytes of 0x55.
    EXPECT_EQ(Sync.substr(0, 4), "\x07\x07\x12\x20"s);
    EXPECT_EQ(Sync.substr(4), std::string(32, '\x55'));
}

TEST(FlashCommand, ChecksumIsSeedXorData)
{
    // With no data the seed 0xEF comes back unchanged.
    EXPECT_EQ(TLoaderCommand::Checksum(""), 0xEFu);
    // 0x01 ^ 0x02 ^ 0x04 = 0x07, folded into the seed.
    EXPECT_EQ(TLoaderCommand::Checksum("\x01\x02\x04"s), 0xEFu ^ 0x07u);
    // A byte equal to the seed cancels it to zero.
    EXPECT_EQ(TLoaderCommand::Checksum("\xEF"s), 0u);
}

// Replies with two or four status bytes read the same; a reply whose size field does not match
// its length, or a request, is no reply.
TEST(FlashResponse, ReadsStatusAfterThePayload)
{
    // The value 0x00F01D83 comes from header bytes 83 1D F0 00; the four data bytes after the
    // header are all status.
    const auto Rom = TLoaderResponse::Parse("\x01\x0A\x04\x00\x83\x1D\xF0\x00\x00\x00\x00\x00"s, 0);
    ASSERT_TRUE(Rom);
    EXPECT_EQ(Rom->Command, 0x0A);
    EXPECT_EQ(Rom->Value, 0x00F01D83u);
    EXPECT_TRUE(Rom->Succeeded);
    // Size 2 leaves only two status bytes: 01 marks failure and 07 is the error code.
    const auto Failed = TLoaderResponse::Parse("\x01\x11\x02\x00\x00\x00\x00\x00\x01\x07"s, 0);
    ASSERT_TRUE(Failed);
    EXPECT_FALSE(Failed->Succeeded);
    EXPECT_EQ(Failed->Error, TLoaderResponse::BadChecksum);
    // The second argument asks for a 2-byte payload ahead of the status, so size 6 splits into
    // "ab" and four status bytes.
    const auto Md5 = TLoaderResponse::Parse("\x01\x13\x06\x00\x00\x00\x00\x00"
                                            "ab\x00\x00\x00\x00"s,
                                            2);
    ASSERT_TRUE(Md5);
    EXPECT_EQ(Md5->Payload, "ab");
    EXPECT_TRUE(Md5->Succeeded);
    // Size 5 while only four data bytes follow.
    EXPECT_FALSE(TLoaderResponse::Parse("\x01\x0A\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00"s, 0));
    // Direction 00 marks a request.
    EXPECT_FALSE(TLoaderResponse::Parse("\x00\x0A\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00"s, 0));
    // The payload of 32 expected bytes cannot fit in a size of 2.
    EXPECT_FALSE(TLoaderResponse::Parse("\x01\x13\x02\x00\x00\x00\x00\x00\x00\x00"s, 32));
    // Too short even for the header.
    EXPECT_FALSE(TLoaderResponse::Parse("\x01\x0A"s, 0));
}

TEST(FlashChip, KnowsEachChipByMagicAndImageNumber)
{
    struct TCase {
        std::uint32_t Magic;
        std::uint16_t ImageChipId;
        const char *Name;
        std::uint32_t Offset;
    };
    // Four different magic values map to the same ESP32-C3 entry; only ESP32 and ESP32-S2 expect
    // the image at 0x1000.
    for (const TCase &Case : std::vector<TCase>{{0x00F01D83, 0, "ESP32", 0x1000},
                                                {0x000007C6, 2, "ESP32-S2", 0x1000},
                                                {0x00000009, 9, "ESP32-S3", 0x0},
                                                {0x6921506F, 5, "ESP32-C3", 0x0},
                                                {0x1B31506F, 5, "ESP32-C3", 0x0},
                                                {0x4881606F, 5, "ESP32-C3", 0x0},
                                                {0x4361606F, 5, "ESP32-C3", 0x0}}) {
        const auto Chip = TChipFamily::FromMagic(Case.Magic);
        ASSERT_TRUE(Chip) << Case.Name;
        EXPECT_EQ(Chip->Name, Case.Name);
        EXPECT_EQ(Chip->FlashOffset, Case.Offset);
        EXPECT_EQ(TChipFamily::FromImageChipId(Case.ImageChipId)->Name, Case.Name);
    }
    EXPECT_FALSE(TChipFamily::FromMagic(0xFFF0C101));
    EXPECT_FALSE(TChipFamily::FromImageChipId(12));
}

// Every header field is read within the file; what cannot be installed says why.
TEST(FlashImage, RefusesFilesThatAreNoImageForAKnownChip)
{
    // Each bad file must fail and its error text must contain the given words.
    struct TCase {
        std::string File;
        const char *Reason;
    };
    std::string WrongMagic = FirmwareFile(0, 4096);
    WrongMagic[0] = 'M';
    std::string UnknownChip = FirmwareFile(12, 4096);
    std::string UnknownSize = FirmwareFile(0, 4096);
    // Byte 3 is set to a value the reader does not know as a flash size.
    UnknownSize[3] = '\x70';
    for (const TCase &Case : std::vector<TCase>{{"", "too short"},
                                                {FirmwareFile(0, 23), "too short"},
                                                {WrongMagic, "0xE9"},
                                                {UnknownChip, "chip number 12"},
                                                {UnknownSize, "flash size"},
                                                {FirmwareFile(0, 0x400000), "larger than the flash"}}) {
        std::string Error;
        EXPECT_FALSE(TFirmwareImage::Read(Case.File, Error));
        EXPECT_NE(Error.find(Case.Reason), std::string::npos) << Error;
    }
}

TEST(FlashImage, ReadsChipAndFlashSizeAndNamesBothChipsWhenWrong)
{
    std::string Error;
    // A file of 0x3FF000 bytes fits the 4 MB flash its header states.
    const auto Image = TFirmwareImage::Read(FirmwareFile(9, 0x3FF000), Error);
    ASSERT_TRUE(Image) << Error;
    EXPECT_EQ(Image->Chip.Name, "ESP32-S3");
    EXPECT_EQ(Image->FlashSize, 0x400000u);
    EXPECT_TRUE(Image->Suits(*TChipFamily::FromMagic(0x00000009), Error));
    EXPECT_FALSE(Image->Suits(*TChipFamily::FromMagic(0x00F01D83), Error));
    // The error names the image's chip first, then the board's.
    EXPECT_EQ(Error, "the image is made for an ESP32-S3, but the board has an ESP32");
}

TEST(FlashEntry, TellsAStartFromFlashFromAStartInDownload)
{
    struct TCase {
        const char *Text;
        bool FlashBoot;
    };
    // When the text holds several boot lines, the last one decides; text with no boot line counts
    // as no flash start.
    for (const TCase &Case : std::vector<TCase>{
             {"rst:0x1 (POWERON_RESET),boot:0x13 (SPI_FAST_FLASH_BOOT)\r\n", true},
             {"rst:0x1 (POWERON),boot:0x8 (SPI_FAST_FLASH_BOOT)\r\n", true},
             {"rst:0x1 (POWERON_RESET),boot:0x3 (DOWNLOAD_BOOT(UART0/UART1/SDIO_REI_REO_V2))\r\nwaiting", false},
             {"boot:0x13 (SPI_FAST_FLASH_BOOT)\r\nboot:0x0 (DOWNLOAD(USB/UART0/1))\r\n", false},
             {"boot:0x0 (DOWNLOAD(USB/UART0/1))\r\nboot:0x13 (SPI_FAST_FLASH_BOOT)", true},
             {">>> ", false},
         })
        EXPECT_EQ(TLoaderEntry::ShowsFlashBoot(Case.Text), Case.FlashBoot) << Case.Text;
}

// EN low with BOOT high, then BOOT low as EN rises, then BOOT let go; DTR after every RTS change.
TEST(FlashDownloadReset, HoldsBootLowAsEnRises)
{
    TRecordingModemLines Lines(true);
    // With LongBootHoldMs the hold while BOOT is low and EN rises is recorded as 550 ms.
    ASSERT_TRUE(TDownloadReset::Run(Lines, TDownloadReset::LongBootHoldMs));
    EXPECT_EQ(Lines.Moves, (std::vector<std::string>{"DTR off", "RTS on", "DTR off", "hold 100", "DTR on", "RTS off",
                                                     "DTR on", "hold 550", "DTR off"}));
    TRecordingModemLines NoLines(false);
    // When the lines cannot be driven, Run fails without moving any of them.
    EXPECT_FALSE(TDownloadReset::Run(NoLines, TDownloadReset::ShortBootHoldMs));
    EXPECT_TRUE(NoLines.Moves.empty());
}
