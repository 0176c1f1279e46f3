#include "flasher/FirmwareInstall.h"
#include "common/FirmwareFile.h"
#include "common/SimulatedFlashPort.h"
#include "common/TestRomLoader.h"
#include "flasher/FirmwareFolder.h"
#include "flasher/FlashProgress.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t ImageSize = 96 * 1024;

// The steps an install told, in order, without the chip's name.
std::vector<TFlashStep> RunInstall(TSimulatedFlashPort &APort, const std::string &AImage, TFlashResult &AResult,
                                   bool APressEnWhenAsked)
{
    std::vector<TFlashStep> Steps;
    TFirmwareInstall Install(APort, AImage);
    Install.BootHeldWaitMs = 5000;
    Install.OnStep = [&](TFlashStep AStep, const std::string &) {
        Steps.push_back(AStep);
        if (AStep == TFlashStep::PressEn && APressEnWhenAsked)
            APort.PressEn();
    };
    AResult = Install.Run();
    return Steps;
}

} // namespace

// The install goes on past the job to MicroPython's prompt: the board restarted by the lines,
// or by the student's EN where the port has none; with nobody pressing EN the prompt never
// comes, and that is told apart from a failed write.
TEST(FirmwareInstall, EndsOnlyWhenThePromptAnswers)
{
    using S = TFlashStep;
    struct TCase {
        const char *Name;
        bool HasModemLines;
        bool PressEn;
        TFlashOutcome Outcome;
        std::vector<TFlashStep> Steps;
    };
    const std::vector<TCase> Cases = {
        {"restarted by the lines",
         true,
         false,
         TFlashOutcome::Installed,
         {S::EnteringLoader, S::ChipFound, S::Writing, S::Verifying, S::Restarting, S::AwaitingPrompt}},
        {"EN pressed by the student",
         false,
         true,
         TFlashOutcome::Installed,
         {S::EnteringLoader, S::ChipFound, S::Writing, S::Verifying, S::Restarting, S::PressEn, S::AwaitingPrompt}},
        {"EN never pressed",
         false,
         false,
         TFlashOutcome::NoPrompt,
         {S::EnteringLoader, S::ChipFound, S::Writing, S::Verifying, S::Restarting, S::PressEn, S::AwaitingPrompt}},
    };
    for (const TCase &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TTestRomLoader Loader(TLoaderPersona::Esp32());
        TSimulatedFlashPort Port(Loader);
        Port.HasModemLines = Case.HasModemLines;
        // A port without lines reaches a board the student started in its loader.
        Port.BootHeld = !Case.HasModemLines;
        if (!Case.HasModemLines)
            Port.PressEn();
        Port.BootHeld = false;
        TFlashResult Result;
        const std::vector<TFlashStep> Steps = RunInstall(Port, FirmwareFile(0, ImageSize), Result, Case.PressEn);
        EXPECT_EQ(Result.Outcome, Case.Outcome) << Result.Message;
        EXPECT_EQ(Steps, Case.Steps);
        EXPECT_FALSE(Result.NeedsInstallAgain);
        EXPECT_TRUE(Loader.HoldsFirmware());
    }
}

// A write cut by a restart mid-transfer leaves a board that tells an invalid header; a second
// install on the same board succeeds and MicroPython answers.
TEST(FirmwareInstall, CutTransferThenASecondInstallSucceeds)
{
    TLoaderFaults Faults;
    Faults.ResetAtData = 10;
    TTestRomLoader Loader(TLoaderPersona::Esp32S3(), Faults);
    Loader.FillFlash('\xFF');
    TSimulatedFlashPort Port(Loader);
    const std::string Image = FirmwareFile(9, ImageSize);
    TFlashResult First;
    RunInstall(Port, Image, First, false);
    EXPECT_EQ(First.Outcome, TFlashOutcome::Interrupted) << First.Message;
    EXPECT_TRUE(First.NeedsInstallAgain);
    TFlashResult Second;
    RunInstall(Port, Image, Second, false);
    EXPECT_EQ(Second.Outcome, TFlashOutcome::Installed) << Second.Message;
    EXPECT_EQ(Loader.Flash().compare(0, Image.size(), Image), 0);
}

// Cancel is heard at every step: before the write nothing was touched; in the middle of the write
// the board needs the install again, which then succeeds; during the wait for the prompt the
// firmware is already whole.
TEST(FirmwareInstall, CancelAtAnyStepSaysWhatTheBoardNeeds)
{
    const struct {
        const char *Name;
        TFlashStep CancelAt;
        bool MidWrite;
        bool NeedsInstallAgain;
        bool WrittenWhole;
    } Cases[] = {
        {"when the chip was found", TFlashStep::ChipFound, false, false, false},
        {"half way through the write", TFlashStep::Writing, true, true, false},
        {"while waiting for the prompt", TFlashStep::AwaitingPrompt, false, false, true},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // An S3 takes its image at the flash's start.
        TTestRomLoader Loader(TLoaderPersona::Esp32S3());
        Loader.FillFlash('\xFF');
        TSimulatedFlashPort Port(Loader);
        const std::string Image = FirmwareFile(9, ImageSize);
        TFirmwareInstall Install(Port, Image);
        Install.OnStep = [&](TFlashStep AStep, const std::string &) {
            if (AStep == Case.CancelAt && !Case.MidWrite)
                Install.Cancel();
        };
        Install.OnProgress = [&](std::size_t ADone, std::size_t ATotal) {
            if (Case.MidWrite && ADone >= ATotal / 2 && ADone < ATotal)
                Install.Cancel();
        };
        const TFlashResult Result = Install.Run();
        EXPECT_EQ(Result.Outcome, TFlashOutcome::Cancelled) << Result.Message;
        EXPECT_EQ(Result.NeedsInstallAgain, Case.NeedsInstallAgain) << Result.Message;
        EXPECT_EQ(Loader.Flash().compare(0, Image.size(), Image) == 0, Case.WrittenWhole);
        if (Case.CancelAt == TFlashStep::ChipFound) {
            EXPECT_EQ(Loader.Begins, 0);
        }
        if (Case.NeedsInstallAgain) {
            TFlashResult Again;
            RunInstall(Port, Image, Again, false);
            EXPECT_EQ(Again.Outcome, TFlashOutcome::Installed) << Again.Message;
            EXPECT_EQ(Loader.Flash().compare(0, Image.size(), Image), 0);
        }
    }
}

// A wrong image names both chips apart, for the student's sentence, and nothing is written.
TEST(FirmwareInstall, WrongChipNamesBothChips)
{
    TTestRomLoader Loader(TLoaderPersona::Esp32C3());
    TSimulatedFlashPort Port(Loader);
    TFlashResult Result;
    const std::vector<TFlashStep> Steps = RunInstall(Port, FirmwareFile(0, ImageSize), Result, false);
    EXPECT_EQ(Result.Outcome, TFlashOutcome::WrongChip);
    EXPECT_EQ(Result.ImageChip, "ESP32");
    EXPECT_EQ(Result.BoardChip, "ESP32-C3");
    EXPECT_EQ(Steps, (std::vector<TFlashStep>{TFlashStep::EnteringLoader, TFlashStep::ChipFound}));
    EXPECT_EQ(Loader.Begins, 0);
}

// The firmware folder lists its .bin files by name with the chip each is for; a file that is no
// image is listed with the reason, other files not at all, and a missing folder lists nothing.
TEST(FirmwareFolder, ListsImagesByChip)
{
    QTemporaryDir Folder;
    const auto Write = [&](const std::string &AName, const std::string &ABytes) {
        std::ofstream(Folder.filePath(QString::fromStdString(AName)).toStdString(), std::ios::binary) << ABytes;
    };
    EXPECT_TRUE(TFirmwareFolder::List(Folder.path().toStdString()).empty());
    Write("s3.bin", FirmwareFile(9, 4096));
    Write("esp32.bin", FirmwareFile(0, 4096));
    Write("broken.bin", "no image");
    Write("README.txt", "where images go");
    const std::vector<TFirmwareFolder::TEntry> Entries = TFirmwareFolder::List(Folder.path().toStdString());
    ASSERT_EQ(Entries.size(), 3u);
    EXPECT_EQ(Entries[0].Name, "broken.bin");
    EXPECT_EQ(Entries[0].Chip, "");
    EXPECT_NE(Entries[0].Problem, "");
    EXPECT_EQ(Entries[1].Name, "esp32.bin");
    EXPECT_EQ(Entries[1].Chip, "ESP32");
    EXPECT_EQ(Entries[2].Name, "s3.bin");
    EXPECT_EQ(Entries[2].Chip, "ESP32-S3");
    EXPECT_TRUE(TFirmwareFolder::List(Folder.filePath("none").toStdString()).empty());
}

// The percent follows the bytes; the time left follows the pace since the first report.
TEST(FlashProgress, PercentAndTimeLeft)
{
    struct TCase {
        std::size_t Done;
        std::int64_t AtMs;
        int Percent;
        int SecondsLeft;
    };
    TFlashProgress Progress;
    for (const TCase &Case :
         std::vector<TCase>{{0, 1000, 0, -1}, {250, 3000, 25, 6}, {500, 5000, 50, 4}, {1000, 9000, 100, 0}}) {
        Progress.Report(Case.Done, 1000, Case.AtMs);
        EXPECT_EQ(Progress.Percent(), Case.Percent) << Case.Done;
        EXPECT_EQ(Progress.SecondsLeft(), Case.SecondsLeft) << Case.Done;
    }
}
