#include "board/Deflate.h"
#include "common/FirmwareFile.h"
#include "common/SimulatedFlashPort.h"
#include "common/TestRomLoader.h"
#include "flasher/RomLoaderClient.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

// A client and a chip already waiting in its loader, with the flash attached.
class FlashLoader : public testing::Test
{
protected:
    explicit FlashLoader(TLoaderFaults AFaults = {}) : Loader(TLoaderPersona::Esp32(), AFaults), Port(Loader)
    {
        Loader.Start(true);
    }

    void SyncAndAttach()
    {
        bool Synced = false;
        for (int Try = 0; Try < 5 && !Synced; ++Try)
            Synced = Client.Sync();
        ASSERT_TRUE(Synced);
        ASSERT_TRUE(Client.AttachFlash(TTestRomLoader::FlashSize));
    }

    // Writes AImage compressed at AOffset after asking for AEraseSize bytes to be erased.
    void WriteDeflated(const std::string &AImage, std::uint32_t AOffset, std::uint32_t AEraseSize)
    {
        const std::string Stream = TDeflate::Compress(AImage);
        const auto Blocks = static_cast<std::uint32_t>((Stream.size() + 0x3FF) / 0x400);
        ASSERT_TRUE(Client.BeginDeflated(AEraseSize, Blocks, 0x400, AOffset, false, 10000));
        for (std::uint32_t Sequence = 0; Sequence < Blocks; ++Sequence) {
            const auto Response = Client.DeflatedBlock(Stream.substr(Sequence * 0x400, 0x400), Sequence, 3000);
            ASSERT_TRUE(Response && Response->Succeeded) << Sequence;
        }
    }

    static std::string Md5(const std::string &ABytes)
    {
        return QCryptographicHash::hash(QByteArray::fromStdString(ABytes), QCryptographicHash::Md5)
            .toHex()
            .toStdString();
    }

    TTestRomLoader Loader;
    TSimulatedFlashPort Port{Loader};
    TRomLoaderClient Client{Port};
};

} // namespace

// The ROM's autobaud lets the first SYNCs pass unanswered.
TEST_F(FlashLoader, SyncIsAnsweredAfterAFewTries)
{
    EXPECT_FALSE(Client.Sync());
    EXPECT_FALSE(Client.Sync());
    EXPECT_TRUE(Client.Sync());
    // The extra SYNC answers still on the line are passed over by the next command.
    EXPECT_EQ(Client.ReadReg(0x40001000), 0x00F01D83u);
}

// Both SLIP bytes inside a reply's value come through unescaped.
TEST_F(FlashLoader, ValuesHoldingSlipBytesComeThroughWhole)
{
    SyncAndAttach();
    EXPECT_EQ(Client.ReadReg(TTestRomLoader::EscapedRegister), TTestRomLoader::EscapedValue);
}

// A damaged checksum and an unknown command are answered with a failed status and the ROM's
// error code.
TEST_F(FlashLoader, ErrorsComeAsStatusBytes)
{
    SyncAndAttach();
    ASSERT_TRUE(Client.BeginDeflated(0x1000, 1, 0x400, 0x1000, false, 3000));
    const std::string Block = TDeflate::Compress("\xC0\xDB data"s);
    const std::string Data = TLoaderCommand::Word(static_cast<std::uint32_t>(Block.size())) + TLoaderCommand::Word(0)
                             + TLoaderCommand::Word(0) + TLoaderCommand::Word(0) + Block;
    const auto BadSum = Client.Execute(TLoaderOpcode::FlashDeflData, Data, 3000, TLoaderCommand::Checksum(Block) ^ 1);
    ASSERT_TRUE(BadSum);
    EXPECT_FALSE(BadSum->Succeeded);
    EXPECT_EQ(BadSum->Error, TLoaderResponse::BadChecksum);
    const auto Unknown = Client.Execute(static_cast<TLoaderOpcode>(0x55), "", 3000);
    ASSERT_TRUE(Unknown);
    EXPECT_EQ(Unknown->Command, 0x55);
    EXPECT_FALSE(Unknown->Succeeded);
    EXPECT_EQ(Unknown->Error, TLoaderResponse::InvalidMessage);
}

// The loader answers the change at the old rate; after it, only the new rate is heard.
TEST_F(FlashLoader, BaudChangeIsAnsweredAtTheOldRate)
{
    SyncAndAttach();
    ASSERT_TRUE(Client.ChangeBaudRate(460800));
    EXPECT_FALSE(Client.ReadReg(0x40001000));
    Port.SetBaudRate(460800);
    EXPECT_EQ(Client.ReadReg(0x40001000), 0x00F01D83u);
}

// The MD5 comes as 32 hex digits; an erase smaller than the write leaves the flash's old bits
// under the image, which the MD5 shows.
TEST_F(FlashLoader, Md5ShowsATooSmallErase)
{
    SyncAndAttach();
    Loader.FillFlash('\x5A');
    const std::string Image = FirmwareFile(0, 0x8000);
    WriteDeflated(Image, 0x1000, 0x1000);
    const auto Raw = Client.Execute(TLoaderOpcode::SpiFlashMd5,
                                    TLoaderCommand::Word(0x1000) + TLoaderCommand::Word(0x8000)
                                        + TLoaderCommand::Word(0) + TLoaderCommand::Word(0),
                                    3000, 0, 32);
    ASSERT_TRUE(Raw && Raw->Succeeded);
    EXPECT_EQ(Raw->Payload.size(), 32u);
    EXPECT_NE(Raw->Payload, Md5(Image));
    EXPECT_EQ(Client.FlashMd5(0x1000, 0x1000, 3000), Md5(Image.substr(0, 0x1000)));

    WriteDeflated(Image, 0x1000, 0x8000);
    EXPECT_EQ(Client.FlashMd5(0x1000, 0x8000, 3000), Md5(Image));
}

// A stream whose Adler-32 is damaged is refused as a deflate error at its last block.
TEST_F(FlashLoader, DamagedStreamIsRefused)
{
    SyncAndAttach();
    std::string Stream = TDeflate::Compress(FirmwareFile(0, 0x2000));
    Stream.back() = static_cast<char>(Stream.back() ^ 1);
    const auto Blocks = static_cast<std::uint32_t>((Stream.size() + 0x3FF) / 0x400);
    ASSERT_TRUE(Client.BeginDeflated(0x2000, Blocks, 0x400, 0x1000, false, 3000));
    std::optional<TLoaderResponse> Last;
    for (std::uint32_t Sequence = 0; Sequence < Blocks; ++Sequence)
        Last = Client.DeflatedBlock(Stream.substr(Sequence * 0x400, 0x400), Sequence, 3000);
    ASSERT_TRUE(Last);
    EXPECT_FALSE(Last->Succeeded);
    EXPECT_EQ(Last->Error, TLoaderResponse::DeflateError);
}
