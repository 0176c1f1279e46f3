#include <gtest/gtest.h>

#include <QFile>
#include <string>

#include "BoardLibraryFolder.h"
#include "board/Serial.h"
#include "board/SerialUnit.h"
#include "board/UpdateControl.h"
#include "common/BoardSimulator.h"
#include "common/HubRecorder.h"
#include "common/LinkOutput.h"
#include "common/Wait.h"
#include "core/Globals.h"
#include "core/Sys.h"
#include "support/NamedShareMemory.h"

namespace {

// The board side of the library exchange as the program ships it.
std::string ShippedBoardUpdater()
{
    QFile File(VEMTO_SOURCE_DIR "/content/common/py/Toru/v1.9.4/update.py");
    File.open(QIODevice::ReadOnly);
    return File.readAll().toStdString();
}

// A simulated board connected through the program's own link, whose output goes to the parser.
class SerialLineParserOnBoard : public ::testing::Test
{
protected:
    void Connect(TBoardSimulator::TOptions AOptions)
    {
        FBoard = std::make_unique<TBoardSimulator>(std::move(AOptions));
        ASSERT_TRUE(FBoard->Start()) << FBoard->ErrorText();
        TSerial::Obj().Connect(FBoard->PortName());
        ASSERT_TRUE(TSerial::Obj().Connected()) << TSerial::Obj().LastError();
    }

    void TearDown() override { TSerial::Obj().Close(); }

    TBoardLibraryFolder FLibrary;
    std::unique_ptr<TBoardSimulator> FBoard;
};

TEST_F(SerialLineParserOnBoard, ARebootRequestRestartsTheBoardWhoseBannerSetsTheBoard)
{
    FLibrary.AddLibrary("Toru", "v1.9.4");
    Connect({});
    SetBoardType("Kiva");
    SetBoardVersion("");
    TSerial::Obj().WriteLn("print('### System.' + 'Reboot')");
    EXPECT_TRUE(WaitUntil([] { return GetBoardType() == "Toru" && GetBoardVersion() == "v1.9.4"; }, 30000))
        << GetBoardType() << " " << GetBoardVersion();
    EXPECT_EQ(TakeLinkOutput().find("MicroPython v"), std::string::npos);
}

// The board's own error reports name the error and the line of the program that was run.
TEST_F(SerialLineParserOnBoard, ATracebackOfTheRunProgramBecomesABoardError)
{
    TBoardSimulator::TOptions Board;
    Board.FlashFiles = {{"helper.py", "def boom():\n    return 1 / 0\n"}};
    Connect(Board);
    const struct {
        std::string Source;
        std::string Text;
    } Cases[] = {
        {"print('start')\ndef f(a):\n    return a / 0\nf(1)\n",
         R"({"Code":"BoardError","Error":"ZeroDivisionError","Line":3,"Message":"divide by zero"})"},
        {"import nosuch\n",
         R"({"Code":"BoardError","Error":"ImportError","Line":1,"Message":"no module named 'nosuch'"})"},
        {"x = 1\nprint(x\ny = 2\n",
         R"({"Code":"BoardError","Error":"SyntaxError","Line":3,"Message":"invalid syntax"})"},
        {"import helper\n\nhelper.boom()\n",
         R"({"Code":"BoardError","Error":"ZeroDivisionError","Line":3,"Message":"divide by zero"})"},
    };
    for (const auto &Case : Cases) {
        THubRecorder Recorder;
        TSerial::Obj().RunCode(Case.Source, true);
        EXPECT_TRUE(WaitUntil([&] { return !Recorder.Texts("BoardError").empty(); }, 20000)) << Case.Source;
        EXPECT_EQ(Recorder.Texts("BoardError"), std::vector<std::string>{Case.Text}) << Case.Source;
    }
}

// A program still running on the board is stopped first, as a run stops the one before: the
// update neither types into it nor waits for it.
TEST_F(SerialLineParserOnBoard, TheUpdaterStopsARunningProgramFirst)
{
    FLibrary.UseBoard("Toru", "v1.9.4");
    FLibrary.WriteFile("Toru", "v1.9.4", "update.py", ShippedBoardUpdater());
    FLibrary.WriteFile("Toru", "v1.9.4", "versions.json", R"({"vemto.py": {"Version": "1.2"}})");
    const std::string Library = "# Version: 1.2\nnew = True\n";
    FLibrary.WriteFile("Toru", "v1.9.4", "vemto.py", Library);
    for (const bool Fast : {true, false}) {
        SetFastTransfer(Fast);
        TBoardSimulator::TOptions Board;
        Board.FlashFiles = {{"vemto.py", "# Version: 1.1\nold = True\n"}};
        Connect(Board);
        TSerial::Obj().RunCode("import time\nwhile True:\n    print('busy')\n    time.sleep(0.1)\n", true);
        std::string Shown;
        ASSERT_TRUE(WaitUntil([&Shown] {
            Shown += TakeLinkOutput();
            return Shown.find("busy") != std::string::npos;
        })) << Fast;
        THubRecorder Recorder;
        TUpdateControl::Obj().Update();
        EXPECT_TRUE(WaitUntil([&] { return !Recorder.Texts("UpdateDone").empty(); }, 60000)) << Fast;
        EXPECT_EQ(Recorder.Texts("UpdateDone"),
                  std::vector<std::string>{R"({"Code":"UpdateDone","Ok":true,"Reason":""})"})
            << Fast;
        EXPECT_TRUE(WaitUntil([&] { return FBoard->ReadFlashFile("vemto.py") == Library; })) << Fast;
        EXPECT_TRUE(WaitUntil([&Shown] {
            Shown += TakeLinkOutput();
            return Shown.ends_with(">>> ");
        })) << Fast;
        EXPECT_NE(Shown.find("KeyboardInterrupt"), std::string::npos) << Fast << ": " << Shown;
        TSerial::Obj().Close();
    }
    SetFastTransfer(true);
}

TEST_F(SerialLineParserOnBoard, AStoppedProgramReportsKeyboardInterrupt)
{
    Connect({});
    THubRecorder Recorder;
    TSerial::Obj().RunCode("n = 0\nwhile True:\n    n = n + 1\n", true);
    // The terminal does not show the program's framing; once it has all been sent the loop runs.
    ASSERT_TRUE(WaitUntil([&] { return TSerial::Obj().Unit()->SendBufferEmpty(); }, 20000));
    ProcessEventsFor(200);
    TSerial::Obj().Stop();
    ASSERT_TRUE(WaitUntil([&] { return !Recorder.Texts("BoardError").empty(); }, 20000));
    EXPECT_EQ(Recorder.Values("BoardError", "Error"), std::vector<std::string>{"KeyboardInterrupt"});
    // The interrupt lands on either line of the loop.
    const std::vector<std::string> Lines = Recorder.Values("BoardError", "Line");
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_TRUE(Lines[0] == "2" || Lines[0] == "3") << Lines[0];
}

// Through the fast transfer the outdated file is saved byte for byte; through the line exchange
// of the echo mode its tabs become blanks, as the updater program writes lines. Either way the
// file already current is kept and the board's side stays out of the terminal.
TEST_F(SerialLineParserOnBoard, TheUpdaterRewritesOnlyOutdatedBoardFiles)
{
    FLibrary.UseBoard("Toru", "v1.9.4");
    const std::string Updater = ShippedBoardUpdater();
    ASSERT_FALSE(Updater.empty());
    const std::string Library = "# Version: 1.2\nif True:\n\tprint('it''s \"new\"')\n";
    FLibrary.WriteFile("Toru", "v1.9.4", "update.py", Updater);
    FLibrary.WriteFile("Toru", "v1.9.4", "versions.json",
                       R"({"vemto.py": {"Version": "1.2"}, "tools.py": {"Version": "2.0"}})");
    FLibrary.WriteFile("Toru", "v1.9.4", "vemto.py", Library);
    FLibrary.WriteFile("Toru", "v1.9.4", "tools.py", "# Version: 2.0\nreplaced = True\n");
    const struct {
        const char *Name;
        bool Fast;
        std::string Updated;
        std::vector<std::string> Progress;
    } Modes[] = {
        {"Fast", true, Library, {"vemto.py", ""}},
        {"Echo", false, "# Version: 1.2\nif True:\n    print('it''s \"new\"')\n", {"vemto.py", "tools.py", ""}},
    };
    for (const auto &Mode : Modes) {
        SetFastTransfer(Mode.Fast);
        TBoardSimulator::TOptions Board;
        Board.FlashFiles = {{"vemto.py", "# Version: 1.1\nold = True\n"},
                            {"tools.py", "# Version: 2.0\nkept = True\n"}};
        Connect(Board);
        // The board waits at its prompt, already on screen, as a student's board does.
        TSerial::Obj().WriteLn("");
        std::string Before;
        ASSERT_TRUE(WaitUntil([&Before] {
            Before += TakeLinkOutput();
            return Before.ends_with(">>> ");
        })) << Before;

        THubRecorder Recorder;
        TUpdateControl::Obj().Update();
        EXPECT_TRUE(WaitUntil([&] { return FBoard->ReadFlashFile("vemto.py") == Mode.Updated; }, 60000))
            << Mode.Name << ": " << FBoard->ReadFlashFile("vemto.py");
        EXPECT_EQ(FBoard->ReadFlashFile("tools.py"), "# Version: 2.0\nkept = True\n") << Mode.Name;
        std::string Shown;
        EXPECT_TRUE(WaitUntil([&Shown] {
            Shown += TakeLinkOutput();
            return Shown.ends_with(">>> ");
        })) << Mode.Name;
        EXPECT_EQ(Shown.find("Traceback"), std::string::npos) << Mode.Name << ": " << Shown;
        // The exchange stays out of the terminal: neither the board's lines nor the echo of the host's.
        EXPECT_EQ(Shown.find("\n### "), std::string::npos) << Mode.Name << ": " << Shown;
        for (const char *Exchange : {"\ne:", "\nv:", "\no:", "\nw:", "\nc:", "\nr:", "\r\n\r\n"})
            EXPECT_EQ(Shown.find(Exchange), std::string::npos) << Mode.Name << ": " << Exchange << " in " << Shown;
        EXPECT_TRUE(WaitUntil([&] { return !Recorder.Texts("UpdateDone").empty(); })) << Mode.Name;
        EXPECT_EQ(Recorder.Texts("UpdateDone"),
                  std::vector<std::string>{R"({"Code":"UpdateDone","Ok":true,"Reason":""})"})
            << Mode.Name;
        EXPECT_EQ(Recorder.Values("UpdateProgress", "Filename"), Mode.Progress) << Mode.Name;
        // The updater reports its files itself; "saved" for each would come after its own end.
        EXPECT_TRUE(Recorder.Texts("BoardFileSaved").empty()) << Mode.Name;
        TSerial::Obj().Close();
    }
    SetFastTransfer(true);
}

// The link's front acts on what the board's output told: a viewed file goes to the editor with
// the computer's address where the file asks for it.
TEST_F(SerialLineParserOnBoard, AViewedFileReachesTheEditorWithTheAddressFilledIn)
{
    Connect({});
    TNamedShareMemory::Write("editor.filename", "");
    THubRecorder Hub;
    TSerial::Obj().RunCode("print('### System.Start.' + 'View: main.py')\nprint('> id = \"@MacAddress\"')\n"
                           "print('### System.End.' + 'View')\n",
                           true);
    EXPECT_TRUE(WaitUntil([&] { return !Hub.Texts("ShowEditor").empty(); }, 30000));
    EXPECT_EQ(TNamedShareMemory::Read("editor.filename"), "main.py");
    EXPECT_EQ(TNamedShareMemory::Read("editor.text"), "id = \"" + GetMacAddress() + "\"\r\n");
}

// A run is told from its start to its end, or its failure, whichever way the program went.
TEST_F(SerialLineParserOnBoard, TheFrontTellsARunFromItsStartToItsEnd)
{
    const struct {
        const char *Name;
        bool Fast;
        std::string Source;
    } Cases[] = {
        {"raw REPL", true, "print('one')\n"},
        {"raw REPL, an error", true, "print(1 / 0)\n"},
        {"echo framing", false, "for i in range(3):\n    print(i)\n"},
        {"echo framing, an error", false, "print(1 / 0)\n"},
    };
    Connect({});
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        SetFastTransfer(Case.Fast);
        std::vector<std::string> Told;
        const auto Started =
            QObject::connect(&TSerial::Obj(), &TSerial::RunStarted, [&] { Told.push_back("started"); });
        const auto Ended = QObject::connect(&TSerial::Obj(), &TSerial::RunEnded, [&] { Told.push_back("ended"); });
        const auto Failed = QObject::connect(&TSerial::Obj(), &TSerial::RunFailed,
                                             [&](const std::string &AReason) { Told.push_back("failed: " + AReason); });
        TSerial::Obj().RunCode(Case.Source, true);
        EXPECT_TRUE(WaitUntil([&] { return Told.size() >= 2; }, 30000));
        EXPECT_EQ(Told, (std::vector<std::string>{"started", "ended"}));
        for (const auto &Connection : {Started, Ended, Failed})
            QObject::disconnect(Connection);
    }
    SetFastTransfer(true);
}

} // namespace
