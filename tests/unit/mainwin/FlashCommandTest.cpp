#include "MainWindowFixture.h"

#include "app/MainWindow/FlashDialog.h"
#include "app/MainWindow/MainFlash.h"
#include "board/Serial.h"
#include "common/FirmwareFile.h"
#include "common/RomBoardPty.h"
#include "common/Wait.h"
#include "core/Core.h"
#include "terminal/frTerminal.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <fstream>
#include <memory>
#include <optional>

namespace {

std::string WriteImage(const std::string &APath)
{
    const std::string Bytes = FirmwareFile(0, 8192);
    std::ofstream(APath, std::ios::binary) << Bytes;
    return APath;
}

} // namespace

// "/flash IMAGE" typed in the terminal opens the install on the connected board's port with
// that image chosen, and nothing is written before Install.
TEST_F(TMainWindowFixture, TerminalFlashCommandOpensTheInstall)
{
    Connect();
    const std::string Image = WriteImage(TempDir() + "mine.bin");
    QLineEdit &Input = *Window().frTerminal().findChild<QLineEdit *>(QStringLiteral("edMsg"));
    Input.setText(QString::fromStdString("/flash " + Image));
    QTest::keyClick(&Input, Qt::Key_Return);
    TFlashDialog *Dialog = Window().Flash().Dialog();
    ASSERT_NE(Dialog, nullptr);
    EXPECT_TRUE(Dialog->isVisible());
    EXPECT_EQ(Dialog->ImageBox().currentData().toString().toStdString(), Image);
    EXPECT_EQ(Dialog->PortBox().currentText().toStdString(), Pty.Name());
    EXPECT_FALSE(Dialog->Running());
    EXPECT_TRUE(TSerial::Obj().Connected());
}

// A page's FlashFirmware opens the install too; the image it names is looked for in the
// firmware folder only, and a name that leaves it chooses nothing.
TEST_F(TMainWindowFixture, PageFlashCommandKeepsToTheFirmwareFolder)
{
    struct TCase {
        const char *Image;
        bool Chosen;
    };
    for (const TCase &Case : std::vector<TCase>{{"", false}, {"../English.ini", false}, {"/etc/passwd", false}}) {
        SCOPED_TRACE(Case.Image);
        if (TFlashDialog *Open = Window().Flash().Dialog())
            Open->hide();
        TCore::Obj().View().AsyncBroadcast(Message("FlashFirmware", {{"Image", Case.Image}}).Text());
        ASSERT_TRUE(WaitUntil([&] { return Window().Flash().Dialog() && Window().Flash().Dialog()->isVisible(); }));
        TFlashDialog *Dialog = Window().Flash().Dialog();
        const std::string Chosen = Dialog->ImageBox().currentData().toString().toStdString();
        EXPECT_EQ(Chosen.find("English.ini"), std::string::npos);
        EXPECT_EQ(Chosen.find("passwd"), std::string::npos);
        // The shipped folder holds no image: the dialog says where the teacher puts them.
        EXPECT_NE(Dialog->MessageText().toStdString().find("common/firmware/"), std::string::npos);
    }
}

// Install on a port that is not there ends at once with a sentence naming it; the window was
// never held up and the install can be tried again.
TEST_F(TMainWindowFixture, InstallOnAMissingPortSaysSo)
{
    const std::string Image = WriteImage(TempDir() + "mine.bin");
    Window().Flash().Open(Image);
    TFlashDialog &Dialog = *Window().Flash().Dialog();
    Dialog.PortBox().setCurrentText("/dev/no-such-port");
    QSignalSpy Finished(&Dialog, &TFlashDialog::Finished);
    Dialog.InstallButton().click();
    ASSERT_TRUE(WaitUntil([&] { return Finished.count() == 1; }, 30000));
    EXPECT_EQ(Finished.at(0).at(0).value<TFlashOutcome>(), TFlashOutcome::NoAnswer);
    EXPECT_NE(Dialog.MessageText().toStdString().find("/dev/no-such-port"), std::string::npos);
    EXPECT_TRUE(Dialog.InstallButton().isEnabled());
}

// The install dialog on the tests' own ESP32 behind a pseudo-terminal, which cannot move its lines.
class TInstallWindow : public TMainWindowFixture
{
protected:
    // Opens the dialog on the board's port with an ESP32 image and presses Install.
    TFlashDialog &Install(const TRomBoardPty &ABoard)
    {
        const std::string Image = WriteImage(TempDir() + "esp32.bin");
        Window().Flash().Open(Image);
        TFlashDialog &Dialog = *Window().Flash().Dialog();
        Dialog.Prepare(Image, ABoard.Name());
        Finished = std::make_unique<QSignalSpy>(&Dialog, &TFlashDialog::Finished);
        Dialog.InstallButton().click();
        return Dialog;
    }

    // The outcome the dialog told, once it ended.
    std::optional<TFlashOutcome> Outcome(int ATimeOutMs)
    {
        if (!WaitUntil([&] { return Finished->count() == 1; }, ATimeOutMs))
            return std::nullopt;
        return Finished->at(0).at(0).value<TFlashOutcome>();
    }

    std::unique_ptr<QSignalSpy> Finished;
};

// Written whole, the student asked to press EN, and the board connected through the link once
// MicroPython answers.
TEST_F(TInstallWindow, TheDialogInstallsAndConnectsTheBoard)
{
    TRomBoardPty Board({"--download", "--en-after-ms", "300"});
    ASSERT_TRUE(Board.Started()) << Board.Problem();
    TFlashDialog &Dialog = Install(Board);
    EXPECT_TRUE(Dialog.Running());
    EXPECT_EQ(Outcome(120000), TFlashOutcome::Installed) << Dialog.MessageText().toStdString();
    EXPECT_EQ(Dialog.MessageText().toStdString(), FillPlaces(GetLanguageString("FlashDone"), {"ESP32"}));
    EXPECT_TRUE(Dialog.ProgressText().startsWith("100%")) << Dialog.ProgressText().toStdString();
    EXPECT_TRUE(TSerial::Obj().Connected());
    EXPECT_EQ(TSerial::Obj().Port(), Board.Name());
}

// Cancel while the install waits for the student's BOOT button stops it with nothing written,
// and the dialog is ready for another try.
TEST_F(TInstallWindow, CancelWhileWaitingForBootWritesNothing)
{
    TRomBoardPty Board({"--boot-after-ms", "600000"});
    ASSERT_TRUE(Board.Started()) << Board.Problem();
    TFlashDialog &Dialog = Install(Board);
    ASSERT_TRUE(
        WaitUntil([&] { return Dialog.MessageText().toStdString() == GetLanguageString("FlashHoldBoot"); }, 60000))
        << Dialog.MessageText().toStdString();
    Dialog.CancelButton().click();
    EXPECT_EQ(Outcome(60000), TFlashOutcome::Cancelled);
    EXPECT_EQ(Dialog.MessageText().toStdString(), GetLanguageString("FlashCancelledBeforeWrite"));
    EXPECT_FALSE(Dialog.Running());
    EXPECT_TRUE(Dialog.InstallButton().isEnabled());
}

// The outcomes' sentences name what the student does next, both chips when the image is wrong.
TEST_F(TMainWindowFixture, FlashOutcomeTellsWhatToDoNext)
{
    struct TCase {
        TFlashResult Result;
        bool Written;
        std::string Key;
    };
    TFlashResult Wrong{TFlashOutcome::WrongChip, "", false};
    Wrong.ImageChip = "ESP32-S3";
    Wrong.BoardChip = "ESP32";
    TFlashResult Lost{TFlashOutcome::Interrupted, "", true};
    Lost.PortLost = true;
    for (const TCase &Case : std::vector<TCase>{
             {{TFlashOutcome::Interrupted, "", true}, false, "FlashCut"},
             {{TFlashOutcome::Cancelled, "", true}, false, "FlashCancelled"},
             {{TFlashOutcome::Cancelled, "", false}, false, "FlashCancelledBeforeWrite"},
             {{TFlashOutcome::Cancelled, "", false}, true, "FlashCancelledAfterWrite"},
             {{TFlashOutcome::NoAnswer, "", false}, false, "FlashNoLoader"},
             {{TFlashOutcome::NoPrompt, "", false}, true, "FlashNoPrompt"},
             {Lost, false, "FlashPortLostWriting"},
             {Wrong, false, FillPlaces(GetLanguageString("FlashWrongChip"), {"ESP32-S3", "ESP32", "ESP32"})}}) {
        const std::string Expected = Case.Key.starts_with("Flash") ? GetLanguageString(Case.Key) : Case.Key;
        EXPECT_FALSE(Expected.empty()) << Case.Key;
        EXPECT_EQ(TFlashDialog::OutcomeText(Case.Result, "ESP32", Case.Written), Expected) << Case.Key;
    }
}

// Where the board has no MicroPython (it tells an invalid header, or no prompt answers) the
// student's sentence offers the install, in both languages, and /help lists it.
TEST_F(TMainWindowFixture, NoFirmwareAndSilentBoardOfferTheInstall)
{
    for (const char *Language : {"English", "Korean"})
        for (const char *Key : {"RomNoFirmware", "PortSilent", "HelpFlash"}) {
            const std::string Text = GetLanguageStringOf(Language, Key);
            EXPECT_NE(Text.find("/flash"), std::string::npos) << Language << " " << Key << ": " << Text;
        }
    EXPECT_NE(GetLanguageStringOf("Korean", "FlashTitle"), GetLanguageStringOf("English", "FlashTitle"));
}
