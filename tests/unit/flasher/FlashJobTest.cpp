#include "flasher/FlashJob.h"
#include "board/Deflate.h"
#include "common/FirmwareFile.h"
#include "common/SimulatedFlashPort.h"
#include "common/TestRomLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::size_t ImageSize = 1536 * 1024;
constexpr std::size_t SmallImageSize = 96 * 1024;

struct TPersonaCase {
    TLoaderPersona Persona;
    std::uint16_t ImageChipId;
    std::uint32_t Offset;
};

void PrintTo(const TPersonaCase &ACase, std::ostream *AStream)
{
    *AStream << ACase.Persona.Name;
}

std::vector<TPersonaCase> Personas()
{
    return {{TLoaderPersona::Esp32(), 0, 0x1000},
            {TLoaderPersona::Esp32S2(), 2, 0x1000},
            {TLoaderPersona::Esp32S3(), 9, 0x0},
            {TLoaderPersona::Esp32C3(), 5, 0x0}};
}

// A board running its old firmware, its flash full of old bytes, on a port of the usual bridge.
class TBoard
{
public:
    explicit TBoard(TLoaderPersona APersona = TLoaderPersona::Esp32(), TLoaderFaults AFaults = {})
        : Loader(std::move(APersona), std::move(AFaults)), Port(Loader)
    {
        Loader.FillFlash('\x5A');
    }

    bool Holds(const std::string &AImage, std::uint32_t AOffset) const
    {
        return Loader.Flash().compare(AOffset, AImage.size(), AImage) == 0;
    }

    // Lets the hard reset at the end take effect.
    void LetTimePass() { Port.Read(50); }

    TTestRomLoader Loader;
    TSimulatedFlashPort Port;
};

} // namespace

class FlashJobOnChip : public testing::TestWithParam<TPersonaCase>
{};

// A 1.5 MB image goes compressed at the fast rate to the chip's offset, is verified, and the
// board starts it; the progress climbs to the whole image.
TEST_P(FlashJobOnChip, WritesAndVerifiesAWholeImage)
{
    const TPersonaCase &Case = GetParam();
    TBoard Board(Case.Persona);
    const std::string Image = FirmwareFile(Case.ImageChipId, ImageSize);
    TFlashJob Job(Board.Port, Image);
    std::vector<std::size_t> Done;
    Job.OnProgress = [&](std::size_t ADone, std::size_t ATotal) {
        EXPECT_EQ(ATotal, Image.size());
        Done.push_back(ADone);
    };
    const TFlashResult Result = Job.Run();
    ASSERT_EQ(Result.Outcome, TFlashOutcome::Installed) << Result.Message;
    EXPECT_FALSE(Result.NeedsInstallAgain);
    EXPECT_TRUE(Board.Holds(Image, Case.Offset));
    EXPECT_EQ(Board.Loader.DataBauds, std::set<int>{TFlashJob::FastBaud});
    ASSERT_FALSE(Done.empty());
    EXPECT_TRUE(std::is_sorted(Done.begin(), Done.end()));
    EXPECT_EQ(Done.front(), 0u);
    EXPECT_EQ(Done.back(), Image.size());
    Board.LetTimePass();
    EXPECT_EQ(Board.Loader.Mode(), TTestRomLoader::TMode::Firmware);
}

INSTANTIATE_TEST_SUITE_P(Personas, FlashJobOnChip, testing::ValuesIn(Personas()),
                         [](const testing::TestParamInfo<TPersonaCase> &AInfo) {
                             std::string Name = AInfo.param.Persona.Name;
                             std::erase(Name, '-');
                             return Name;
                         });

// An image for another chip is refused, naming both, before anything is erased or written.
TEST(FlashJob, RefusesAnImageForAnotherChipBeforeWriting)
{
    struct TCase {
        TLoaderPersona Board;
        std::uint16_t ImageChipId;
        const char *Message;
    };
    for (const TCase &Case : std::vector<TCase>{
             {TLoaderPersona::Esp32(), 9, "the image is made for an ESP32-S3, but the board has an ESP32"},
             {TLoaderPersona::Esp32C3(), 0, "the image is made for an ESP32, but the board has an ESP32-C3"},
             {TLoaderPersona::Esp32S2(), 5, "the image is made for an ESP32-C3, but the board has an ESP32-S2"}}) {
        TBoard Board(Case.Board);
        const TFlashResult Result = TFlashJob(Board.Port, FirmwareFile(Case.ImageChipId, SmallImageSize)).Run();
        EXPECT_EQ(Result.Outcome, TFlashOutcome::WrongChip);
        EXPECT_EQ(Result.Message, Case.Message);
        EXPECT_FALSE(Result.NeedsInstallAgain);
        EXPECT_EQ(Board.Loader.Begins, 0);
        EXPECT_EQ(Board.Loader.Flash(), std::string(TTestRomLoader::FlashSize, '\x5A'));
    }
}

// A file that is no image is refused before the port is touched.
TEST(FlashJob, RefusesABadFileBeforeTalkingToTheBoard)
{
    TBoard Board;
    const TFlashResult Result = TFlashJob(Board.Port, "not a firmware image at all").Run();
    EXPECT_EQ(Result.Outcome, TFlashOutcome::BadImage);
    EXPECT_EQ(Board.Port.BytesWritten, 0u);
    EXPECT_EQ(Board.Port.LineMoves, 0);
}

// A board whose BOOT pin the bridge cannot reach starts from flash at every reset: it is told
// once as needing BOOT held, no more resets come, and once the student holds BOOT and presses
// EN the image is written.
TEST(FlashJob, BoardWithoutBootLineIsWrittenOnceBootIsHeld)
{
    TBoard Board;
    Board.Port.BootWired = false;
    const std::string Image = FirmwareFile(0, SmallImageSize);
    TFlashJob Job(Board.Port, Image);
    int Told = 0;
    int MovesWhenTold = 0;
    Job.OnNeedsBootHeld = [&] {
        ++Told;
        MovesWhenTold = Board.Port.LineMoves;
        Board.Port.BootHeld = true;
        Board.Port.PressEn();
    };
    int MovesAtWrite = -1;
    Job.OnProgress = [&](std::size_t ADone, std::size_t) {
        if (ADone == 0)
            MovesAtWrite = Board.Port.LineMoves;
    };
    const TFlashResult Result = Job.Run();
    ASSERT_EQ(Result.Outcome, TFlashOutcome::Installed) << Result.Message;
    EXPECT_EQ(Told, 1);
    EXPECT_EQ(MovesAtWrite, MovesWhenTold);
    EXPECT_TRUE(Board.Holds(Image, 0x1000));
}

// Without a student at the board, the wait for BOOT ends as no answer, with nothing written.
TEST(FlashJob, BoardThatNeverEntersTheLoaderIsReported)
{
    TBoard Board;
    Board.Port.HasModemLines = false;
    TFlashJob Job(Board.Port, FirmwareFile(0, SmallImageSize));
    Job.BootHeldWaitMs = 5000;
    int Told = 0;
    Job.OnNeedsBootHeld = [&] { ++Told; };
    const TFlashResult Result = Job.Run();
    EXPECT_EQ(Result.Outcome, TFlashOutcome::NoAnswer);
    EXPECT_EQ(Told, 1);
    EXPECT_FALSE(Result.NeedsInstallAgain);
    EXPECT_EQ(Board.Loader.Begins, 0);
}

// A board already waiting for download is synced without a reset.
TEST(FlashJob, BoardAlreadyInTheLoaderSyncsAtOnce)
{
    TBoard Board;
    Board.Loader.Start(true);
    const std::string Image = FirmwareFile(0, SmallImageSize);
    TFlashJob Job(Board.Port, Image);
    int MovesAtWrite = -1;
    Job.OnProgress = [&](std::size_t ADone, std::size_t) {
        if (ADone == 0)
            MovesAtWrite = Board.Port.LineMoves;
    };
    ASSERT_EQ(Job.Run().Outcome, TFlashOutcome::Installed);
    EXPECT_EQ(MovesAtWrite, 0);
    EXPECT_TRUE(Board.Holds(Image, 0x1000));
}

// The line faults a block survives: its answer lost or damaged, the block damaged on its way,
// the chip slow to answer; a block is sent again when its answer does not come in time, only
// then, and the image still verifies.
TEST(FlashJob, BlocksSurviveLineFaults)
{
    struct TCase {
        const char *Name;
        TLoaderFaults Faults;
        bool SentAgain = true;
    };
    std::vector<TCase> Cases(5);
    Cases[0] = {"lost answers", {}};
    Cases[0].Faults.LostDataReplies = {3, 4, 20};
    Cases[1] = {"damaged answers", {}};
    Cases[1].Faults.CorruptedDataReplies = {1, 7, 8};
    Cases[2] = {"damaged blocks", {}};
    Cases[2].Faults.CorruptedDataRequests = {2, 30, 31};
    Cases[3] = {"a slow answer", {}};
    Cases[3].Faults.StallAtData = 10;
    Cases[3].Faults.StallMs = 2000;
    Cases[3].SentAgain = false;
    Cases[4] = {"a stall past one timeout", {}};
    Cases[4].Faults.StallAtData = 12;
    Cases[4].Faults.StallMs = 4000;
    for (const TCase &Case : Cases) {
        TBoard Board(TLoaderPersona::Esp32(), Case.Faults);
        const std::string Image = FirmwareFile(0, SmallImageSize);
        TFlashJob Job(Board.Port, Image);
        const TFlashResult Result = Job.Run();
        EXPECT_EQ(Result.Outcome, TFlashOutcome::Installed) << Case.Name << ": " << Result.Message;
        EXPECT_TRUE(Board.Holds(Image, 0x1000)) << Case.Name;
        const int Blocks = static_cast<int>((TDeflate::Compress(Image).size() + 0x3FF) / 0x400);
        EXPECT_EQ(Board.Loader.DataRequests > Blocks, Case.SentAgain) << Case.Name;
        EXPECT_GE(Board.Loader.DataRequests, Blocks) << Case.Name;
    }
}

// A transfer cut by the chip restarting, or by a stall longer than every try, ends telling that
// the board needs the install again; a second install then succeeds.
TEST(FlashJob, CutTransferIsReportedAndASecondInstallSucceeds)
{
    struct TCase {
        const char *Name;
        TLoaderFaults Faults;
    };
    std::vector<TCase> Cases(2);
    Cases[0] = {"a reset", {}};
    Cases[0].Faults.ResetAtData = 25;
    Cases[1] = {"a long stall", {}};
    Cases[1].Faults.StallAtData = 25;
    Cases[1].Faults.StallMs = 60000;
    for (const TCase &Case : Cases) {
        TBoard Board(TLoaderPersona::Esp32(), Case.Faults);
        const std::string Image = FirmwareFile(0, SmallImageSize);
        const TFlashResult Cut = TFlashJob(Board.Port, Image).Run();
        EXPECT_EQ(Cut.Outcome, TFlashOutcome::Interrupted) << Case.Name;
        EXPECT_TRUE(Cut.NeedsInstallAgain) << Case.Name;
        EXPECT_NE(Cut.Message.find("the board needs the install again"), std::string::npos) << Cut.Message;
        EXPECT_FALSE(Board.Holds(Image, 0x1000)) << Case.Name;

        const TFlashResult Again = TFlashJob(Board.Port, Image).Run();
        EXPECT_EQ(Again.Outcome, TFlashOutcome::Installed) << Case.Name << ": " << Again.Message;
        EXPECT_TRUE(Board.Holds(Image, 0x1000)) << Case.Name;
    }
}

// Cancel during the write stops it at once, telling that the board needs the install again;
// cancelled before the write, nothing was changed.
TEST(FlashJob, CancelStopsTheWriteWithAClearResult)
{
    TBoard Board;
    const std::string Image = FirmwareFile(0, SmallImageSize);
    TFlashJob Job(Board.Port, Image);
    int RequestsAtCancel = 0;
    Job.OnProgress = [&](std::size_t ADone, std::size_t ATotal) {
        if (ADone >= ATotal / 3 && RequestsAtCancel == 0) {
            RequestsAtCancel = Board.Loader.DataRequests;
            Job.Cancel();
        }
    };
    const TFlashResult Result = Job.Run();
    EXPECT_EQ(Result.Outcome, TFlashOutcome::Cancelled);
    EXPECT_TRUE(Result.NeedsInstallAgain);
    EXPECT_NE(Result.Message.find("the board needs the install again"), std::string::npos) << Result.Message;
    EXPECT_EQ(Board.Loader.DataRequests, RequestsAtCancel);

    TBoard Untouched;
    Untouched.Port.BootWired = false;
    TFlashJob Waiting(Untouched.Port, Image);
    Waiting.OnNeedsBootHeld = [&] { Waiting.Cancel(); };
    const TFlashResult Early = Waiting.Run();
    EXPECT_EQ(Early.Outcome, TFlashOutcome::Cancelled);
    EXPECT_FALSE(Early.NeedsInstallAgain);
    EXPECT_EQ(Untouched.Loader.Begins, 0);
}

// Where the fast rate cannot be had the image goes at the ROM's: a port that refuses it, and a
// line that does not carry it (the chip, gone to the fast rate, is started again).
TEST(FlashJob, StaysAtTheRomRateWhenTheFastOneFails)
{
    for (const bool PortRefuses : {true, false}) {
        TBoard Board;
        if (PortRefuses)
            Board.Port.PortMaxBaud = TFlashJob::RomBaud;
        else
            Board.Port.LineMaxBaud = TFlashJob::RomBaud;
        const std::string Image = FirmwareFile(0, SmallImageSize);
        const TFlashResult Result = TFlashJob(Board.Port, Image).Run();
        ASSERT_EQ(Result.Outcome, TFlashOutcome::Installed) << Result.Message;
        EXPECT_EQ(Board.Loader.DataBauds, std::set<int>{TFlashJob::RomBaud});
        EXPECT_TRUE(Board.Holds(Image, 0x1000));
    }
}

// A board unplugged during the write ends the install at once, saying so.
TEST(FlashJob, UnpluggedBoardIsReportedAsALostConnection)
{
    TBoard Board;
    Board.Port.WritableBytes = 20000;
    const TFlashResult Result = TFlashJob(Board.Port, FirmwareFile(0, SmallImageSize)).Run();
    EXPECT_EQ(Result.Outcome, TFlashOutcome::Interrupted);
    EXPECT_TRUE(Result.NeedsInstallAgain);
    EXPECT_EQ(Result.Message, "the connection to the board was lost; the board needs the install again");
    EXPECT_LE(Board.Port.BytesWritten, 20000u);
}

// A chip this program does not know is refused by its magic word, before anything is written.
TEST(FlashJob, RefusesAnUnknownChip)
{
    TLoaderPersona Esp8266 = TLoaderPersona::Esp32();
    Esp8266.Magic = 0xFFF0C101;
    TBoard Board(Esp8266);
    const TFlashResult Result = TFlashJob(Board.Port, FirmwareFile(0, SmallImageSize)).Run();
    EXPECT_EQ(Result.Outcome, TFlashOutcome::UnknownChip);
    EXPECT_NE(Result.Message.find("0xFFF0C101"), std::string::npos) << Result.Message;
    EXPECT_EQ(Board.Loader.Begins, 0);
}

// A flash that does not keep what was written fails the MD5: the install is not told as done.
TEST(FlashJob, FlashThatDoesNotHoldTheImageFailsVerification)
{
    TLoaderFaults Faults;
    Faults.StuckByte = 0x1000 + 5000;
    TBoard Board(TLoaderPersona::Esp32(), Faults);
    const TFlashResult Result = TFlashJob(Board.Port, FirmwareFile(0, SmallImageSize)).Run();
    EXPECT_EQ(Result.Outcome, TFlashOutcome::VerifyFailed);
    EXPECT_TRUE(Result.NeedsInstallAgain);
    EXPECT_EQ(Result.Message, "the flash does not hold the image that was sent; the board needs the install again");
}
