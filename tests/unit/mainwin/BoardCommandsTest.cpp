#include <QByteArray>
#include <QDir>
#include <QFile>

#include "MainWindowFixture.h"
#include "board/BoardCode.h"
#include "board/Serial.h"
#include "board/SerialUnit.h"
#include "common/Wait.h"
#include "core/Globals.h"

namespace {

using THandler = void (TMainBoardCommands::*)(TJsonData &);

// One command and what the board end must receive for it, as one piece, or must never see.
struct TCommandCase {
    const char *Name;
    THandler Handler;
    const char *Code;
    std::vector<std::pair<std::string, std::string>> Members;
    std::string Expected;
    std::string Unexpected;
};

void PrintTo(const TCommandCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class BoardCommands : public TMainWindowFixture, public ::testing::WithParamInterface<TCommandCase>
{};

TEST_P(BoardCommands, ReachTheBoardAsWritten)
{
    const TCommandCase &Case = GetParam();
    // The board here only records: programs go line by line, as to a board without a raw REPL.
    SetFastTransfer(false);
    Connect();
    TJsonData Record = Message(Case.Code, Case.Members);
    (Window().BoardCommands().*Case.Handler)(Record);
    const std::string Received = Settle();
    if (!Case.Expected.empty()) {
        EXPECT_NE(Received.find(Case.Expected), std::string::npos) << Received;
    }
    if (!Case.Unexpected.empty()) {
        EXPECT_EQ(Received.find(Case.Unexpected), std::string::npos) << Received;
    }
    SetFastTransfer(true);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, BoardCommands,
    ::testing::Values(
        TCommandCase{"RunCodeLineBreak",
                     &TMainBoardCommands::rp_RunCode,
                     "RunCode",
                     {{"Source", "  print(1)\\nprint(2)  \n"}},
                     "\x03_codes_ = ''\n\r_codes_ = _codes_ + 'print(1)\\n'\n\r"
                     "_codes_ = _codes_ + 'print(2)\\n'\n\rexec(_codes_)\n\r",
                     ""},
        TCommandCase{
            "RunCodeBlanksOnly", &TMainBoardCommands::rp_RunCode, "RunCode", {{"Source", " \t\r\n  "}}, "", "\x03"},
        TCommandCase{"RunCodeEmpty", &TMainBoardCommands::rp_RunCode, "RunCode", {}, "", "_codes_"},
        TCommandCase{"RunTextMod",
                     &TMainBoardCommands::rp_RunText,
                     "RunText",
                     {{"Text", "a = 7 {mod} 3\r\n\r\nprint(a)"}},
                     "\x03"
                     "a = 7 % 3\n\r\n\rprint(a)\n\r",
                     ""},
        TCommandCase{"RunTextEscapes",
                     &TMainBoardCommands::rp_RunText,
                     "RunText",
                     {{"Text", "ab\\bc\\td"}},
                     "ab\bc\td\n\r",
                     "\\b"},
        TCommandCase{"Stop", &TMainBoardCommands::rp_Stop, "Stop", {}, "\x03import gc; gc.collect()\n\r", ""},
        TCommandCase{"Input", &TMainBoardCommands::rp_Input, "Input", {{"Text", "42"}}, "42\n\r", ""},
        TCommandCase{"Reboot",
                     &TMainBoardCommands::rp_VemtoCodeReboot,
                     "VemtoCodeReboot",
                     {},
                     "import machine; machine.reset()\n\r",
                     ""},
        TCommandCase{"PortOpened", &TMainBoardCommands::rp_PortOpened, "PortOpened", {}, "\n\r", "turnoff_pins"}));

// Uploads read the file from disk and write it on the board under its own or the given name.
struct TUploadCase {
    const char *Name;
    THandler Handler;
    const char *Code;
    std::string As;
    std::string Target;
};

void PrintTo(const TUploadCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class Uploads : public TMainWindowFixture, public ::testing::WithParamInterface<TUploadCase>
{};

TEST_P(Uploads, WriteTheFileOnTheBoard)
{
    // The files come from the board library folder of a program folder of the test's own.
    qputenv("VEMTO_PROGRAM_DIR", QByteArray::fromStdString(TempDir()));
    const QString Library = QString::fromStdString(GetPythonLibPath());
    ASSERT_TRUE(QDir().mkpath(Library));
    QFile Source(Library + "blink.py");
    ASSERT_TRUE(Source.open(QIODevice::WriteOnly));
    Source.write("led = 2\n");
    Source.close();
    Connect();
    TJsonData Record = Message(GetParam().Code, {{"Filename", "blink.py"}, {"As", GetParam().As}});
    (Window().BoardCommands().*GetParam().Handler)(Record);
    const std::string Received = Settle();
    for (const std::string &Entry : TBoardCode::SaveToFile(GetParam().Target, "led = 2\n"))
        EXPECT_NE(Received.find(Entry), std::string::npos) << Entry << Received;
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, Uploads,
    ::testing::Values(TUploadCase{"Upload", &TMainBoardCommands::rp_Upload, "Upload", "", "blink.py"},
                      TUploadCase{"UploadAs", &TMainBoardCommands::rp_UploadAs, "UploadAs", "main.py", "main.py"}));

// A board start reported after the port opened or a reboot was asked: within three seconds it
// turns the pins off, later or after the counter wrapped it only forgets the moment.
struct TBootCase {
    const char *Name;
    THandler Start;
    uint32_t From;
    uint32_t Elapsed;
    bool TurnsOff;
};

void PrintTo(const TBootCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class BoardStart : public TMainWindowFixture, public ::testing::WithParamInterface<TBootCase>
{};

TEST_P(BoardStart, TurnsPinsOffOnlyRightAfterBoot)
{
    const TBootCase &Case = GetParam();
    Connect();
    Now = Case.From;
    TJsonData Record;
    (Window().BoardCommands().*Case.Start)(Record);
    EXPECT_EQ(Window().BoardCommands().TickAfterBoot(), Case.From);
    Now = Case.From + Case.Elapsed;
    Window().BoardCommands().rp_VemtoBoardStarted(Record);
    EXPECT_EQ(Window().BoardCommands().TickAfterBoot(), 0u);
    // A second report right after the first finds nothing to act on.
    Window().BoardCommands().rp_VemtoBoardStarted(Record);
    const std::string Received = Settle();
    // Switched off only where the board library is there to do it.
    const std::string PinsOff = TBoardCode::WriteLn("turnoff_pins()").Entries.front();
    const std::size_t First = Received.find(PinsOff);
    EXPECT_EQ(First != std::string::npos, Case.TurnsOff) << Received;
    if (Case.TurnsOff) {
        EXPECT_NE(Received.rfind('\x03', First), std::string::npos) << Received;
        EXPECT_EQ(Received.find(PinsOff, First + 1), std::string::npos) << Received;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Timing, BoardStart,
    ::testing::Values(TBootCase{"PortOpened2999", &TMainBoardCommands::rp_PortOpened, 10000, 2999, true},
                      TBootCase{"PortOpened3000", &TMainBoardCommands::rp_PortOpened, 10000, 3000, true},
                      TBootCase{"PortOpened3001", &TMainBoardCommands::rp_PortOpened, 10000, 3001, false},
                      TBootCase{"Reboot2999", &TMainBoardCommands::rp_VemtoCodeReboot, 10000, 2999, true},
                      TBootCase{"Reboot3001", &TMainBoardCommands::rp_VemtoCodeReboot, 10000, 3001, false},
                      TBootCase{"CounterWrapped", &TMainBoardCommands::rp_PortOpened, 0xFFFFFF00u, 0x200, false}));

TEST_F(TMainWindowFixture, BoardStartWithoutBootMomentDoesNothing)
{
    Connect();
    TJsonData Record;
    Window().BoardCommands().rp_VemtoBoardStarted(Record);
    EXPECT_EQ(Settle().find("turnoff_pins"), std::string::npos);
}

// Formatting asks first, in a box centred on the window, and acts only on Yes.
class Format : public TMainWindowFixture, public ::testing::WithParamInterface<bool>
{};

TEST_P(Format, AsksThenFormatsOnlyOnYes)
{
    Connect();
    Window().setGeometry(101, 51, 1025, 769);
    const QRect Frame = Window().geometry();
    Answer = GetParam();
    TJsonData Record = Message("VemtoCodeFormat");
    Window().BoardCommands().rp_VemtoCodeFormat(Record);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].Confirmation);
    EXPECT_EQ(Boxes[0].Text, GetLanguageString("FormatWarning"));
    EXPECT_FALSE(Boxes[0].Text.empty());
    ASSERT_TRUE(Boxes[0].HasPosition);
    EXPECT_EQ(Boxes[0].Position, QPoint(Frame.left() + Frame.width() / 2 - 150, Frame.top() + Frame.height() / 2 - 70));
    const std::string Received = Settle();
    const std::string Expected = "import os; import flashbdev; os.VfsFat.mkfs(flashbdev.bdev)\n\r"
                                 "import machine; machine.reset()\n\r";
    EXPECT_EQ(Received.find(Expected) != std::string::npos, GetParam()) << Received;
    EXPECT_EQ(Received.find("mkfs") != std::string::npos, GetParam()) << Received;
}

INSTANTIATE_TEST_SUITE_P(Answers, Format, ::testing::Bool());

// Line by line: each statement is typed once the board's prompt is back after the one before.
TEST_F(TMainWindowFixture, RunLinesTypesTheNextStatementAtEachPrompt)
{
    Connect();
    const std::string Source = "name = input('Who? ')\nfor c in 'ab':\n    print(c)\nprint('%d' % 1)\n";
    QByteArray Hex = QByteArray::fromStdString(Source).toHex();
    TJsonData Record = Message("RunLines", {{"Hex", Hex.toStdString()}});
    Window().BoardCommands().rp_RunLines(Record);
    ASSERT_TRUE(WaitUntil([&] { return Pty.Received().find('\x03') != std::string::npos; })) << Pty.Received();
    EXPECT_EQ(Pty.Received().find("name ="), std::string::npos) << Pty.Received();

    // A program that asks first gets the input() that takes any answer, Korean too; it goes
    // with the stop, and its echo and the prompt it is typed behind are the link's own.
    Pty.Send("\r\n>>> ");
    ASSERT_TRUE(WaitUntil([&] { return Pty.Received().find(TBoardCode::InputLine() + "\n\r") != std::string::npos; }))
        << Pty.Received();
    Pty.Send("\r\n>>> ");
    ASSERT_TRUE(WaitUntil([&] { return Pty.Received().find("name = input('Who? ')\n\r") != std::string::npos; }))
        << Pty.Received();
    // The board echoes each typed line behind its prompt. The question is asked and answered:
    // no prompt yet, so the loop waits.
    Pty.Send("name = input('Who? ')\r\nWho? ");
    TJsonData Answer = Message("Input", {{"Text", "Mina"}});
    Window().BoardCommands().rp_Input(Answer);
    ASSERT_TRUE(WaitUntil([&] { return Pty.Received().find("Mina\n\r") != std::string::npos; }));
    EXPECT_EQ(Pty.Received().find("for c in"), std::string::npos) << Pty.Received();

    Pty.Send("\r\n>>> ");
    ASSERT_TRUE(WaitUntil([&] {
        return Pty.Received().find("for c in 'ab':\n\r    print(c)\n\r\n\r") != std::string::npos;
    })) << Pty.Received();
    Pty.Send("for c in 'ab':\r\n...     print(c)\r\n... \r\na\r\nb\r\n>>> ");
    ASSERT_TRUE(WaitUntil([&] { return Pty.Received().find("print('%d' % 1)\n\r") != std::string::npos; }))
        << Pty.Received();
}

TEST_F(TMainWindowFixture, CommandsWithoutABoardSendNothing)
{
    for (const char *Code : {"RunCode", "RunLines", "Input", "VemtoCodeUpdate", "VemtoCodeReboot"}) {
        TJsonData Record = Message(Code, {{"Source", "print(1)"}, {"Hex", "7072696e74283129"}, {"Text", "1"}});
        const std::string Handler = std::string("rp_") + Code;
        ASSERT_TRUE(QMetaObject::invokeMethod(&Window().BoardCommands(), Handler.c_str(), Qt::DirectConnection,
                                              Q_ARG(TJsonData &, Record)));
    }
    EXPECT_FALSE(TSerial::Obj().Connected());
    EXPECT_TRUE(TSerial::Obj().Unit() == nullptr || TSerial::Obj().Unit()->SendBufferEmpty());
}

TEST_F(TMainWindowFixture, FormatWithoutBoardAsksNothing)
{
    TJsonData Record = Message("VemtoCodeFormat");
    Window().BoardCommands().rp_VemtoCodeFormat(Record);
    EXPECT_TRUE(Boxes.empty());
}

} // namespace
