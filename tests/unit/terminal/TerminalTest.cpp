/*
 * Tests the terminal frame from the keyboard to the wire and from the wire to the memo. It covers
 * what Enter and other keys send over the shared link, which commands the terminal keeps for
 * itself, history and arrow browsing, how board output fills and caps the memo, and which hub
 * messages it shows. Most tests derive from TerminalOnPty, which connects the link to a
 * pseudo-terminal and records hub traffic; Wire() reads what reached the pseudo-terminal by
 * writing a marker and waiting for it. Parameterised suites pair that fixture with tables of
 * cases. The last tests start a board simulator behind the link and check its real answers in the
 * interface language.
 */
#include "board/BoardCode.h"
#include "board/PortFailure.h"
#include "board/Serial.h"
#include "common/BoardSimulator.h"
#include "common/Wait.h"
#include "core/Core.h"
#include "core/Globals.h"
#include "core/JsonData.h"
#include "core/MultiLanguage.h"
#include "skin/SkinPainter.h"
#include "terminal/CodeMemo.h"
#include "terminal/frTerminal.h"

#include "common/BoardPty.h"
#include "common/HubRecorder.h"

#include <QCoreApplication>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QRawFont>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using TLines = std::vector<std::string>;

// Marks the end of what the terminal queued: the link sends entries in order, so everything
// the terminal queued before it has arrived once the marker has.
const std::string Marker = "|end|";

std::string Visible(const std::string &AText)
{
    // Percent-encodes every byte outside letters, digits, the default unreserved marks and the
    // listed punctuation, so control bytes show up in failure messages: "a\n\r" prints as
    // "a%0A%0D".
    return QByteArray::fromStdString(AText).toPercentEncoding(" <>!()[]/'=_;:.").toStdString();
}

TLines MemoLines(const TCodeMemo &AMemo)
{
    TLines Result;
    // One entry per text block, including the empty block after a final line end, which is why
    // many expected lists end with "".
    for (QTextBlock Block = AMemo.document()->firstBlock(); Block.isValid(); Block = Block.next())
        Result.push_back(Block.text().toStdString());
    return Result;
}

void Broadcast(const std::string &ACode, const std::string &AName, const std::string &AValue)
{
    TJsonData Message;
    Message.SetValues("Code", ACode);
    Message.SetValues(AName, AValue);
    // The broadcast is asynchronous, so callers wait for its effect rather than checking at once.
    TCore::Obj().View().AsyncBroadcast(Message.Text());
}

// A terminal whose link is connected to a pseudo-terminal that stands in for the board.
class TerminalOnPty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Hub messages left from earlier tests must not reach this terminal.
        QCoreApplication::sendPostedEvents();
        Recorder = std::make_unique<THubRecorder>();
        Frame = std::make_unique<TfrTerminal>();
        Frame->resize(600, 300);
        Frame->show();
        // The pseudo-terminal sends back what it receives here; output tests turn this off so that
        // only what they Send reaches the memo.
        Pty.SetEcho(true);
        // The link takes the whole command text, "/connect " followed by the port name.
        TSerial::Obj().Connect("/connect " + Pty.Name());
        ASSERT_TRUE(TSerial::Obj().Connected()) << TSerial::Obj().LastError();
        // The link announces the open port; the terminal clears itself when that arrives.
        ASSERT_TRUE(WaitUntil([&] { return !Recorder->Values("PortOpened", "Code").empty(); }));
    }

    void TearDown() override
    {
        // The link is a process-wide singleton, so it is closed here before the frame goes,
        // leaving the next test to connect afresh.
        TSerial::Obj().Close();
        Frame.reset();
        Recorder.reset();
    }

    TCodeMemo &Memo() { return *Frame->findChild<TCodeMemo *>(QStringLiteral("Memo")); }
    QLineEdit &Input() { return *Frame->findChild<QLineEdit *>(QStringLiteral("edMsg")); }

    void Enter(const std::string &AText, Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        Input().setText(QString::fromStdString(AText));
        QTest::keyClick(&Input(), Qt::Key_Return, AModifiers);
    }

    // What reached the board since the last call, up to the marker.
    std::string Wire()
    {
        // The marker is written after anything the terminal queued, so its arrival bounds what is
        // read.
        TSerial::Obj().Write(Marker);
        const auto Ends = [&] {
            const std::string &Text = Pty.Received();
            return Text.size() >= Marker.size()
                   && Text.compare(Text.size() - Marker.size(), Marker.size(), Marker) == 0;
        };
        // On timeout the returned text is an error message, which makes the caller's EXPECT_EQ
        // fail with what did arrive.
        if (!WaitUntil(Ends, 10000))
            return "marker never arrived after: " + Visible(Pty.Received());
        // FWireSeen skips bytes taken by earlier calls, their markers included. If
        // "print(1)\n\r|end|" has arrived and FWireSeen is 0, the call returns "print(1)\n\r" and
        // moves FWireSeen to 15.
        std::string Result = Pty.Received().substr(FWireSeen);
        FWireSeen = Pty.Received().size();
        return Result.substr(0, Result.size() - Marker.size());
    }

    bool WaitForMemo(const TLines &AExpected)
    {
        return WaitUntil([&] { return MemoLines(Memo()) == AExpected; });
    }

    TBoardPty Pty;
    std::unique_ptr<THubRecorder> Recorder;
    std::unique_ptr<TfrTerminal> Frame;

private:
    std::size_t FWireSeen = 0;
};

struct TEnterCase {
    std::string Text;
    bool Shift;
    // Lines go out ended by "\n\r"; a Shift+Enter line goes out ended by a tab and is not kept in
    // the history.
    std::string Wire; // what reaches the board
    std::string Box;  // the input box afterwards
    TLines History;
};

void PrintTo(const TEnterCase &ACase, std::ostream *AOut)
{
    *AOut << (ACase.Shift ? "Shift+Enter on '" : "Enter on '") << ACase.Text << "'";
}

class TerminalEnter : public TerminalOnPty, public ::testing::WithParamInterface<TEnterCase>
{};

TEST_P(TerminalEnter, SendsOrRunsTheLine)
{
    const TEnterCase &Case = GetParam();
    Enter(Case.Text, Case.Shift ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_EQ(Visible(Wire()), Visible(Case.Wire));
    EXPECT_EQ(Input().text().toStdString(), Case.Box);
    EXPECT_EQ(Frame->History(), Case.History);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TerminalEnter,
    ::testing::Values(TEnterCase{"print(1)", false, "print(1)\n\r", "", {"print(1)"}},
                      TEnterCase{"    x = 1", false, "    x = 1\n\r", "", {"    x = 1"}},
                      TEnterCase{"", false, "\n\r", "", {""}}, TEnterCase{"pri", true, "pri\t", "", {}},
                      TEnterCase{"/run blink",
                                 false,
                                 "\x03" + TBoardCode::InputLine() + "\n\rimport disk;disk.run('blink.py')\n\r",
                                 "",
                                 {"/run blink"}},
                      TEnterCase{"HTTP://Vemto.com/A", false, "", "HTTP://Vemto.com/A", {}},
                      TEnterCase{"/go www.vemto.com", false, "", "", {"/go www.vemto.com"}},
                      TEnterCase{"/comlist", false, "", "", {"/comlist"}},
                      TEnterCase{"/plot", false, "", "", {"/plot"}}));

// "/del" goes without interrupting the board, as the program the link makes of it, whose
// answers depend on the interface language.
TEST_F(TerminalOnPty, DelSendsTheLinksProgramWithoutAStop)
{
    Enter("/del x");
    std::string Program;
    // The expected bytes are the entries the link builds for the same line, joined; nothing comes
    // before them, so "/del" sends no Ctrl-C.
    for (const std::string &Entry : TBoardCode::WriteLn("/del x").Entries)
        Program += Entry;
    EXPECT_EQ(Visible(Wire()), Visible(Program));
    EXPECT_NE(Program.find("os.remove(\"x\")"), std::string::npos) << Visible(Program);
    EXPECT_EQ(Input().text().toStdString(), "");
    EXPECT_EQ(Frame->History(), TLines{"/del x"});
}

// /help lists the terminal's own commands in the interface language; a word it does not know
// says so; neither reaches the board, connected or not.
TEST_F(TerminalOnPty, HelpAndUnknownWordsAreTheTerminalsOwn)
{
    qputenv("VEMTO_PROGRAM_DIR", VEMTO_PROGRAM_DIR);
    SetCountry("Korea", "Korean");
    LoadLanguageStrings();
    // Checks that the Korean strings loaded before anything depends on them.
    ASSERT_EQ(GetLanguageString("HelpStop"), "Ctrl+C - 보드의 프로그램을 멈춥니다");
    Enter("/help");
    Enter("/frobnicate now");
    TSerial::Obj().Close();
    Enter("/Help");
    ASSERT_TRUE(WaitUntil(
        [&] { return Memo().toPlainText().count(QString::fromStdString(GetLanguageString("HelpStop"))) == 3; }));
    const QString Shown = Memo().toPlainText();
    for (const char *Key : {"TerminalHelp", "HelpConnect", "HelpList", "HelpView", "HelpRun", "HelpDel", "HelpPlot"})
        EXPECT_EQ(Shown.count(QString::fromStdString(GetLanguageString(Key))), 3) << Key;
    EXPECT_TRUE(
        Shown.contains(QString::fromStdString(FillPlaces(GetLanguageString("TerminalUnknown"), {"/frobnicate"}))));
    EXPECT_EQ(Pty.Received(), "");
    // The history keeps a line once, case ignored, where it was typed last.
    EXPECT_EQ(Frame->History(), (TLines{"/frobnicate now", "/Help"}));
}

TEST_F(TerminalOnPty, EnterWhileDisconnectedKeepsTheLine)
{
    // Disconnected, Enter neither sends nor clears the box nor adds to the history.
    TSerial::Obj().Close();
    Enter("print(1)");
    EXPECT_EQ(Input().text().toStdString(), "print(1)");
    EXPECT_TRUE(Frame->History().empty());
    EXPECT_EQ(Pty.Received(), "");
}

struct TUrlCase {
    std::string Text;
    TLines URLs; // LoadURL requests broadcast
};

void PrintTo(const TUrlCase &ACase, std::ostream *AOut)
{
    *AOut << "'" << ACase.Text << "'";
}

class TerminalUrl : public TerminalOnPty, public ::testing::WithParamInterface<TUrlCase>
{};

TEST_P(TerminalUrl, LoadsAddressesInsteadOfSendingThem)
{
    Enter(GetParam().Text);
    // When no address is expected, the line is sent as typed with a line end; otherwise nothing is
    // sent.
    EXPECT_EQ(Wire(), GetParam().URLs.empty() ? GetParam().Text + "\n\r" : "");
    // The address goes to the hub as a posted message, which the marker's way back may outrun.
    if (!GetParam().URLs.empty())
        WaitUntil([&] { return !Recorder->Values("LoadURL", "URL").empty(); });
    EXPECT_EQ(Recorder->Values("LoadURL", "URL"), GetParam().URLs);
}

INSTANTIATE_TEST_SUITE_P(Addresses, TerminalUrl,
                         ::testing::Values(TUrlCase{"HTTP://Example.com/A", {"HTTP://Example.com/A"}},
                                           TUrlCase{"https://vemto.com", {"https://vemto.com"}},
                                           TUrlCase{"WWW.vemto.com", {"WWW.vemto.com"}},
                                           TUrlCase{"/go www.vemto.com/Lesson", {"www.vemto.com/Lesson"}},
                                           TUrlCase{"  /GO vemto.com ", {"vemto.com"}},
                                           TUrlCase{" http://vemto.com", {}}, TUrlCase{"print('http://x')", {}}));

struct THistoryCase {
    TLines Entered;
    TLines History;
};

void PrintTo(const THistoryCase &ACase, std::ostream *AOut)
{
    for (const std::string &Line : ACase.Entered)
        *AOut << "'" << Line << "' ";
}

class TerminalHistory : public TerminalOnPty, public ::testing::WithParamInterface<THistoryCase>
{};

TEST_P(TerminalHistory, KeepsEachLineOnceAtItsLatestPlace)
{
    for (const std::string &Line : GetParam().Entered)
        Enter(Line);
    EXPECT_EQ(Frame->History(), GetParam().History);
    // After each entry the index points one past the newest entry, so the next Up shows that
    // entry.
    EXPECT_EQ(Frame->HistoryIndex(), static_cast<int>(GetParam().History.size()));
}

INSTANTIATE_TEST_SUITE_P(Lines, TerminalHistory,
                         ::testing::Values(THistoryCase{{"a", "b", "a"}, {"b", "a"}},
                                           THistoryCase{{"a", "b", "A"}, {"b", "A"}},
                                           THistoryCase{{"/comlist", "x", "/COMLIST"}, {"x", "/COMLIST"}},
                                           THistoryCase{{"pri"}, {"pri"}}));

struct TArrowCase {
    TLines Entered;
    std::vector<Qt::Key> Keys;
    std::string Box;
};

void PrintTo(const TArrowCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Entered.size() << " entries, keys";
    for (Qt::Key Key : ACase.Keys)
        *AOut << (Key == Qt::Key_Up ? " up" : " down");
}

class TerminalArrows : public TerminalOnPty, public ::testing::WithParamInterface<TArrowCase>
{};

TEST_P(TerminalArrows, BrowseTheHistory)
{
    for (const std::string &Line : GetParam().Entered)
        Enter(Line);
    // Drains what the entered lines sent, so the final Wire() sees only what the arrow keys sent:
    // nothing.
    Wire();
    Input().setText(QStringLiteral("typed"));
    for (Qt::Key Key : GetParam().Keys)
        QTest::keyClick(&Input(), Key);
    EXPECT_EQ(Input().text().toStdString(), GetParam().Box);
    EXPECT_EQ(Wire(), "");
}

const TLines Three{"one", "two", "three"};
const auto Up = Qt::Key_Up;
const auto Down = Qt::Key_Down;

INSTANTIATE_TEST_SUITE_P(Keys, TerminalArrows,
                         ::testing::Values(TArrowCase{{}, {Up}, "typed"}, TArrowCase{{}, {Down, Down, Up}, "typed"},
                                           TArrowCase{Three, {Up}, "three"}, TArrowCase{Three, {Up, Up}, "two"},
                                           TArrowCase{Three, {Up, Up, Up, Up, Up}, "one"},
                                           TArrowCase{Three, {Up, Up, Up, Down}, "two"},
                                           TArrowCase{Three, {Down}, "three"},
                                           TArrowCase{Three, {Up, Up, Up, Up, Down, Down, Down, Down}, "three"}));

struct TOutputCase {
    const char *Name;
    std::vector<std::pair<std::string, TLines>> Steps; // board prints, then the memo shows
};

void PrintTo(const TOutputCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class TerminalOutput : public TerminalOnPty, public ::testing::WithParamInterface<TOutputCase>
{};

TEST_P(TerminalOutput, AppendsWhatTheBoardPrintsAsRawText)
{
    // Echo is off so the memo holds only what each step sends.
    Pty.SetEcho(false);
    for (const auto &[Printed, Shown] : GetParam().Steps) {
        Pty.Send(Printed);
        EXPECT_TRUE(WaitForMemo(Shown)) << "after " << Visible(Printed) << " the memo holds "
                                        << Visible(Memo().toPlainText().toStdString());
    }
    // characterCount includes the document's closing paragraph separator, so the end of the text
    // is one less.
    EXPECT_EQ(Memo().textCursor().position(), Memo().document()->characterCount() - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, TerminalOutput,
    ::testing::Values(
        TOutputCase{"PromptContinuedByTheNextChunk",
                    {{"1\r\n>>> ", {"1", ">>> "}},
                     {"print(2)\r\n2\r\n", {"1", ">>> print(2)", "2", ""}},
                     {">>> ", {"1", ">>> print(2)", "2", ">>> "}}}},
        TOutputCase{"LineSplitAcrossChunks", {{"ab", {""}}, {"c\r\n", {"abc", ""}}}},
        TOutputCase{"KoreanAndTabs", {{"안녕\r\n", {"안녕", ""}}, {"\tx\r\n", {"안녕", "\tx", ""}}}},
        TOutputCase{"QuestionWithoutLineEnd",
                    {{"What is your name? ", {"What is your name? "}}, {"Ann\r\n", {"What is your name? Ann", ""}}}},
        TOutputCase{"LongLineWithoutLineEnd",
                    {{std::string(2500, 'x'), {std::string(1024, 'x'), std::string(1024, 'x'), std::string(452, 'x')}},
                     {"!\r\n", {std::string(1024, 'x'), std::string(1024, 'x'), std::string(452, 'x') + "!", ""}}}}),
    [](const ::testing::TestParamInfo<TOutputCase> &AInfo) { return std::string(AInfo.param.Name); });

struct TCapCase {
    // The memo keeps 1024 lines, not counting the empty block after a final line end. For example,
    // 1030 lines plus "next" is 1031 lines, so L0 to L6 go and L7 comes first.
    int Shown;         // numbered lines already in the memo
    std::string Chunk; // then the board prints
    std::string First; // the memo's first line afterwards
    int Lines;
};

void PrintTo(const TCapCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Shown << " lines + " << Visible(ACase.Chunk);
}

class TerminalCap : public TerminalOnPty, public ::testing::WithParamInterface<TCapCase>
{};

TEST_P(TerminalCap, KeepsTheNewestLines)
{
    const TCapCase &Case = GetParam();
    Pty.SetEcho(false);
    QString Shown;
    for (int i = 0; i < Case.Shown; ++i)
        Shown += QStringLiteral("L%1\r\n").arg(i);
    // Fills the memo directly, without the link, so only the chunk sent below comes from the
    // board.
    Memo().AppendText(Shown);
    // The chunk's last non-empty line, whose arrival shows the whole chunk has been taken in.
    const QString Last = QString::fromStdString(Case.Chunk).trimmed().split(QStringLiteral("\r\n")).last();

    Pty.Send(Case.Chunk);
    ASSERT_TRUE(WaitUntil([&] { return Memo().toPlainText().trimmed().endsWith(Last); }));

    EXPECT_EQ(Memo().LineCount(), Case.Lines);
    EXPECT_EQ(Memo().document()->firstBlock().text().toStdString(), Case.First);
    EXPECT_EQ(Memo().textCursor().position(), Memo().document()->characterCount() - 1);
}

// Lines "N<from>" to "N<to - 1>", each ended.
std::string NumberedLines(int AFrom, int ATo)
{
    std::string Result;
    for (int i = AFrom; i < ATo; ++i)
        Result += "N" + std::to_string(i) + "\r\n";
    return Result;
}

INSTANTIATE_TEST_SUITE_P(Lines, TerminalCap,
                         ::testing::Values(TCapCase{1030, "next\r\n", "L7", 1024}, TCapCase{1030, ">>> ", "L7", 1024},
                                           TCapCase{1023, "a\r\nb\r\n", "L1", 1024}, TCapCase{10, "next\r\n", "L0", 11},
                                           TCapCase{10, NumberedLines(0, 3000), "N1976", 1024},
                                           TCapCase{10, NumberedLines(0, 1024), "N0", 1024},
                                           TCapCase{10, NumberedLines(0, 1025) + "tail", "N2", 1024},
                                           TCapCase{10, NumberedLines(0, 1023), "L9", 1024}));

// Line AIndex of a flood: "N<index>" filled out to exactly 1024 bytes with its line end.
std::string FloodLine(int AIndex)
{
    std::string Line = "N" + std::to_string(AIndex);
    // "N" and the index, padded with 'x' to 1022 characters, then "\r\n": FloodLine(5) is "N5",
    // 1020 'x' and the line end.
    return Line + std::string(1022 - Line.size(), 'x') + "\r\n";
}

// A poll's worth of long lines lays out only its newest MaxPollText bytes; all of it is still
// handed on, so that a line-by-line run misses none of its prompts.
TEST(TerminalFlood, ShowsTheNewestTextOfAPollAndHandsAllOfItOn)
{
    TfrTerminal Terminal;
    std::string HandedOn;
    // Collects everything the terminal passes on, to compare with the whole flood.
    QObject::connect(&Terminal, &TfrTerminal::OutputAppended,
                     [&HandedOn](const std::string &AText) { HandedOn += AText; });
    constexpr int Lines = 200;
    std::string Flood = ">>> ";
    for (int Index = 0; Index < Lines; ++Index)
        Flood += FloodLine(Index);
    Flood += ">>> ";

    Terminal.AppendOutput(Flood);

    // Unnamed, so the first TCodeMemo child is found; this frame has no link and gets its output
    // from AppendOutput only.
    const TCodeMemo &Memo = *Terminal.findChild<TCodeMemo *>();
    const TLines Shown = MemoLines(Memo);
    const int Kept = static_cast<int>(TfrTerminal::MaxPollText / 1024);
    // Kept full lines plus the closing prompt ">>> " as a block of its own.
    ASSERT_EQ(Shown.size(), static_cast<std::size_t>(Kept) + 1);
    // The cut lies four bytes into the first kept line, where the closing prompt took their room.
    EXPECT_EQ(Shown.front(), FloodLine(Lines - Kept).substr(4, 1018));
    EXPECT_EQ(Shown[Shown.size() - 2], FloodLine(Lines - 1).substr(0, 1022));
    EXPECT_EQ(Shown.back(), ">>> ");
    // The handed-on text includes the opening prompt and every line the memo dropped.
    EXPECT_EQ(HandedOn, Flood);
}

TEST_F(TerminalOnPty, PortClosedAddsTheNoticeInTheInterfaceLanguageAsALineOfItsOwn)
{
    Pty.SetEcho(false);
    Pty.Send(">>> ");
    ASSERT_TRUE(WaitForMemo({">>> "}));
    qputenv("VEMTO_PROGRAM_DIR", VEMTO_PROGRAM_DIR);
    for (const auto &[Language, Notice] : {std::pair<std::string, std::string>{"English", "VemtoCode is disconnected!"},
                                           {"Korean", "보드 연결이 끊어졌습니다!"}}) {
        SetCountry("Korea", Language);
        LoadLanguageStrings();
        Memo().Clear();
        Memo().AppendText(QStringLiteral(">>> "));
        // Calls the hub's port-closed notice directly, whatever the link's state.
        TCore::Obj().View().sp_PortClosed();
        // The notice follows the prompt after an empty line and ends with a line end, leaving the
        // cursor on block 3, the empty last block.
        EXPECT_TRUE(WaitForMemo({">>> ", "", Notice, ""})) << Language;
        EXPECT_EQ(Memo().textCursor().blockNumber(), 3);
    }
}

TEST_F(TerminalOnPty, TheEndOfALibraryUpdateIsOneLineInTheInterfaceLanguage)
{
    qputenv("VEMTO_PROGRAM_DIR", VEMTO_PROGRAM_DIR);
    const struct {
        const char *Language;
        const char *Done;
        std::string Line;
    } Cases[] = {
        {"English", R"({"Code":"UpdateDone","Ok":true,"Reason":""})", "The board library is up to date."},
        {"English", R"({"Code":"UpdateDone","Ok":false,"Reason":"KeyboardInterrupt"})",
         "The board library could not be updated: KeyboardInterrupt"},
        {"Korean", R"({"Code":"UpdateDone","Ok":true,"Reason":""})", "보드 라이브러리가 최신입니다."},
        {"Korean", R"({"Code":"UpdateDone","Ok":false,"Reason":"x"})", "보드 라이브러리를 업데이트하지 못했습니다: x"},
    };
    for (const auto &Case : Cases) {
        SetCountry("Korea", Case.Language);
        LoadLanguageStrings();
        Memo().Clear();
        Memo().AppendText(QStringLiteral(">>> "));
        // Ok true gives the up-to-date line; Ok false gives the failure line with the Reason
        // appended. Unlike the port-closed notice, no empty line comes between it and the prompt.
        TCore::Obj().View().AsyncBroadcast(Case.Done);
        EXPECT_TRUE(WaitForMemo({">>> ", Case.Line, ""})) << Case.Done;
    }
}

// A connection, a reconnection above all, keeps what the terminal shows; clearing is asked for.
TEST_F(TerminalOnPty, PortOpenedKeepsTheOutputAndTerminalClearEmptiesIt)
{
    TView &Hub = TCore::Obj().View();
    Memo().AppendText(QStringLiteral("old\r\n>>> "));
    // SetUp already saw the first port-opened message; this second one stands for a reconnection.
    Hub.sp_PortOpened();
    // Gives any clearing time to happen, so finding "old" afterwards means it was kept.
    ProcessEventsFor(100);
    EXPECT_NE(Memo().toPlainText().indexOf(QStringLiteral("old")), -1);
    // The hub's clear call empties the memo down to one empty block.
    Hub.sp_TerminalCelar();
    EXPECT_TRUE(WaitForMemo({""}));
}

TEST_F(TerminalOnPty, TerminalInputFillsTheBoxWithoutSending)
{
    TCore::Obj().View().sp_TerminalInput("print('안녕')");
    ASSERT_TRUE(WaitUntil([&] { return Input().text() == QStringLiteral("print('안녕')"); }));
    // The box is filled but Enter is not pressed, so the wire stays empty.
    EXPECT_EQ(Wire(), "");
}

TEST_F(TerminalOnPty, RunSendsTheRunCommand)
{
    // "blink" gets ".py" added, and the run is sent after Ctrl-C and the input line, the same
    // bytes "/run blink" sends.
    Broadcast("Run", "Filename", "blink");
    ASSERT_TRUE(WaitUntil([&] { return Pty.Received().find("disk.run") != std::string::npos; }));
    // The file may ask: the input() that takes any answer goes first.
    EXPECT_EQ(Visible(Wire()), Visible("\x03" + TBoardCode::InputLine() + "\n\rimport disk;disk.run('blink.py')\n\r"));
}

TEST_F(TerminalOnPty, ViewStopsTheBoardAndSendsTheViewProgram)
{
    Broadcast("View", "Filename", "main");
    ASSERT_TRUE(WaitUntil([&] { return Pty.Received().find("exec(_codes_)") != std::string::npos; }));
    const std::string Sent = Wire();
    // Stop queues Ctrl-C and the view command queues its own; the worker may send both.
    const std::string Program = Sent.substr(Sent.find_first_not_of('\x03'));
    EXPECT_LE(Sent.size() - Program.size(), 2u);
    EXPECT_GE(Sent.size() - Program.size(), 1u);
    // rfind with position 0 checks that the program starts with that text.
    EXPECT_EQ(Program.rfind("_codes_ = ''\n\r", 0), 0u) << Visible(Program);
    EXPECT_NE(Program.find("### System.Start.View: main.py"), std::string::npos) << Visible(Program);
    EXPECT_NE(Program.find("f = open(\"main.py\")"), std::string::npos) << Visible(Program);
}

TEST_F(TerminalOnPty, CtrlLListsTheBoardFiles)
{
    Input().setText(QStringLiteral("kept"));
    // Ctrl+L sends the listing program after Ctrl-C and leaves whatever is in the box.
    QTest::keyClick(&Input(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return Pty.Received().find("exec(_codes_)") != std::string::npos; }));
    const std::string Sent = Wire();
    EXPECT_EQ(Sent.rfind("\x03_codes_ = ''\n\r", 0), 0u) << Visible(Sent);
    EXPECT_NE(Sent.find("files = os.listdir(\"\")"), std::string::npos) << Visible(Sent);
    EXPECT_EQ(Input().text().toStdString(), "kept");
}

// Ctrl+C with nothing selected asks the board's program to stop, from the input box and from
// the output; with a selection it copies and asks nothing.
TEST_F(TerminalOnPty, CtrlCWithNothingSelectedStopsTheBoardsProgram)
{
    QTest::keyClick(&Input(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&Memo(), Qt::Key_C, Qt::ControlModifier);
    // Two stop requests: one from the empty input box, one from the memo with nothing selected.
    ASSERT_TRUE(WaitUntil([&] { return Recorder->Values("Stop", "Code").size() == 2u; }));
    Input().setText(QStringLiteral("print(1)"));
    Input().selectAll();
    QTest::keyClick(&Input(), Qt::Key_C, Qt::ControlModifier);
    Frame->AppendOutput("copy me\r\n");
    ASSERT_TRUE(WaitUntil([&] { return !Memo().toPlainText().isEmpty(); }));
    Memo().selectAll();
    QTest::keyClick(&Memo(), Qt::Key_C, Qt::ControlModifier);
    // With text selected in either place Ctrl+C copies, and 200 ms later still no third stop has
    // been recorded.
    ProcessEventsFor(200);
    EXPECT_EQ(Recorder->Values("Stop", "Code").size(), 2u);
    EXPECT_EQ(Input().text().toStdString(), "print(1)");
}

struct TBackspaceCase {
    std::string Box;
    std::string Wire;
};

void PrintTo(const TBackspaceCase &ACase, std::ostream *AOut)
{
    *AOut << "'" << ACase.Box << "'";
}

class TerminalBackspace : public TerminalOnPty, public ::testing::WithParamInterface<TBackspaceCase>
{};

TEST_P(TerminalBackspace, OnAnEmptyBoxDeletesOnTheBoard)
{
    Input().setText(QString::fromStdString(GetParam().Box));
    QTest::keyClick(&Input(), Qt::Key_Backspace);
    EXPECT_EQ(Visible(Wire()), Visible(GetParam().Wire));
}

INSTANTIATE_TEST_SUITE_P(Box, TerminalBackspace,
                         ::testing::Values(TBackspaceCase{"", "\b"}, TBackspaceCase{"a", "\b"},
                                           TBackspaceCase{"ab", ""}));

TEST_F(TerminalOnPty, HeldBackspaceSendsOneBackspaceOnRelease)
{
    for (int i = 0; i < 3; ++i)
        QTest::sendKeyEvent(QTest::Press, &Input(), Qt::Key_Backspace, '\b', Qt::NoModifier);
    // The last true marks this release as auto-repeated, and it sends nothing; only the real
    // release that follows sends one backspace.
    QKeyEvent Repeat(QEvent::KeyRelease, Qt::Key_Backspace, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&Input(), &Repeat);
    QTest::sendKeyEvent(QTest::Release, &Input(), Qt::Key_Backspace, '\b', Qt::NoModifier);
    EXPECT_EQ(Visible(Wire()), Visible("\b"));
}

TEST_F(TerminalOnPty, ComlistListsThePortsAsLinesOfTheirOwn)
{
    Pty.SetEcho(false);
    Pty.Send(">>> ");
    ASSERT_TRUE(WaitForMemo({">>> "}));
    Enter("/comlist");
    TLines Expected{">>> ", "## Serial port list"};
    for (const std::string &Name : TSerial::Obj().PortList())
        Expected.push_back(Name);
    // The list is a header and one line per port, then two empty blocks, so the prompt is left on
    // a line of its own.
    Expected.insert(Expected.end(), {"", ""});
    EXPECT_EQ(MemoLines(Memo()), Expected);
}

struct TConnectCase {
    std::string Command; // "%s" stands for a pseudo-terminal that exists
    bool Connects;
};

void PrintTo(const TConnectCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Command;
}

class TerminalConnect : public TerminalOnPty, public ::testing::WithParamInterface<TConnectCase>
{};

TEST_P(TerminalConnect, ConnectsOrSaysWhyNot)
{
    TBoardPty Other;
    std::string Command = GetParam().Command;
    // Swaps in the name of a second pseudo-terminal that exists for this test only.
    if (const auto At = Command.find("%s"); At != std::string::npos)
        Command.replace(At, 2, Other.Name());
    Enter(Command);
    EXPECT_EQ(Input().text().toStdString(), "");
    EXPECT_EQ(Frame->History(), TLines{Command});
    EXPECT_EQ(TSerial::Obj().Connected(), GetParam().Connects);
    if (GetParam().Connects) {
        EXPECT_EQ(TSerial::Obj().Port(), Other.Name());
        EXPECT_EQ(Memo().toPlainText().indexOf(QStringLiteral("Cannot open")), -1);
        return;
    }
    // The port is whatever follows the first space of the command.
    const std::string Port = Command.substr(Command.find(' ') + 1);
    ASSERT_FALSE(TSerial::Obj().LastError().empty());
    // The expected memo text is built from the same port and the link's last error.
    const std::string Reason = PortFailureText(Port, TSerial::Obj().LastError());
    // The link tells the failure on the hub, which the terminal hears.
    EXPECT_TRUE(WaitUntil([&] {
        return MemoLines(Memo()) == TLines{Reason, ""};
    })) << Memo().toPlainText().toStdString();
    // The pages hear of the failed attempt, which replaced the connection held before.
    ASSERT_TRUE(WaitUntil([&] { return !Recorder->Values("ConnectFailed", "Port").empty(); }));
    // Exactly one failure is recorded, with the same port and reason the memo shows.
    EXPECT_EQ(Recorder->Values("ConnectFailed", "Port"), TLines{Port});
    EXPECT_EQ(Recorder->Values("ConnectFailed", "Reason"), TLines{Reason});
}

TEST_F(TerminalOnPty, ConnectWithoutAPortAsksForOneAndKeepsTheLink)
{
    Enter("/connect  ");
    // A blank port gives the failure text for an empty port and error, and the link stays on the
    // fixture's pseudo-terminal.
    EXPECT_EQ(MemoLines(Memo()), (TLines{PortFailureText("", ""), ""}));
    EXPECT_TRUE(TSerial::Obj().Connected());
    EXPECT_EQ(TSerial::Obj().Port(), Pty.Name());
}

INSTANTIATE_TEST_SUITE_P(Commands, TerminalConnect,
                         ::testing::Values(TConnectCase{"/connect %s", true}, TConnectCase{"/CONNECT %s", true},
                                           TConnectCase{"/connect /dev/vemto-no-such-port", false}));

TEST(TerminalLayout, NamesItsPartsForTheLanguageFile)
{
    TfrTerminal Frame;
    // The language file looks these parts up by object name, so each must exist under that name.
    for (const char *Name : {"Memo", "Panel1", "lbInput", "edMsg", "Timer"})
        EXPECT_NE(Frame.findChild<QObject *>(QString::fromLatin1(Name)), nullptr) << Name;
    EXPECT_EQ(Frame.findChild<QTimer *>(QStringLiteral("Timer"))->interval(), 200);
    EXPECT_EQ(Frame.findChild<QWidget *>(QStringLiteral("Panel1"))->height(), 30);
    EXPECT_TRUE(Frame.findChild<TCodeMemo *>(QStringLiteral("Memo"))->isReadOnly());
    // The class name must stay "TfrTerminal" for the language file.
    EXPECT_EQ(std::string(Frame.metaObject()->className()), "TfrTerminal");
}

TEST(TerminalLayout, LanguageFileSetsTheInputCaption)
{
    qputenv("VEMTO_PROGRAM_DIR", VEMTO_PROGRAM_DIR);
    TfrTerminal Frame;
    Frame.set_language("English");
    EXPECT_EQ(Frame.findChild<QLabel *>(QStringLiteral("lbInput"))->text(), QStringLiteral("Input"));
    Frame.set_language("Korean");
    EXPECT_EQ(Frame.findChild<QLabel *>(QStringLiteral("lbInput"))->text(), QStringLiteral("입력"));
}

// The families that draw each character of AText in AFont, one list per character.
std::vector<QStringList> DrawingFamilies(const QFont &AFont, const QString &AText)
{
    // Lays the text out as one line so the glyph runs can be read per character.
    QTextLayout Layout(AText, AFont);
    Layout.beginLayout();
    Layout.createLine();
    Layout.endLayout();
    std::vector<QStringList> Result;
    for (int At = 0; At < AText.size(); ++At) {
        QStringList Families;
        // A character drawn from a fallback font shows that font's family, which is how the
        // backslash and the Korean character are told apart.
        for (const QGlyphRun &Run : Layout.glyphRuns(At, 1))
            Families << Run.rawFont().familyName();
        Result.push_back(Families);
    }
    return Result;
}

// Korean faces draw the backslash as the won sign: the output and the input line draw it from a
// Latin monospace face, and Korean still from the Korean coding face.
TEST(TerminalLayout, DrawsTheBackslashAsABackslashAndKoreanFromTheKoreanFace)
{
    TfrTerminal Frame;
    // Set on the frame so the memo and the input line inherit it; both are checked.
    Frame.setFont(TSkinPainter::CodeFont(13));
    const QFont Fonts[] = {Frame.findChild<TCodeMemo *>(QStringLiteral("Memo"))->font(),
                           Frame.findChild<QLineEdit *>(QStringLiteral("edMsg"))->font()};
    for (const QFont &Font : Fonts) {
        const std::vector<QStringList> Families = DrawingFamilies(Font, QStringLiteral("\\가x"));
        ASSERT_EQ(Families.size(), 3u);
        EXPECT_EQ(Families[0], QStringList{QStringLiteral("DejaVu Sans Mono")}) << Families[0].join(',').toStdString();
        EXPECT_EQ(Families[1], QStringList{QStringLiteral("NanumGothicCoding")}) << Families[1].join(',').toStdString();
        EXPECT_EQ(Families[2], QStringList{QStringLiteral("DejaVu Sans Mono")}) << Families[2].join(',').toStdString();
    }
}

// A terminal whose link is connected to the real MicroPython board behind its pseudo-terminal.
class TTerminalOnBoard
{
public:
    // FBoard is declared before FFrame, so the board is built first and the frame is destroyed
    // first.
    explicit TTerminalOnBoard(std::map<std::string, std::string> AFiles = {}) : FBoard(Options(std::move(AFiles))) {}
    // The link is closed before either member is destroyed.
    ~TTerminalOnBoard() { TSerial::Obj().Close(); }

    // Starts the board and connects the link to it; the failure's reason, or empty.
    std::string Connect()
    {
        if (!FBoard.Start())
            return FBoard.ErrorText();
        TSerial::Obj().Connect(FBoard.PortName());
        // An empty string means success, so ASSERT_EQ with "" prints the reason on failure.
        return TSerial::Obj().Connected() ? std::string() : "not connected: " + TSerial::Obj().LastError();
    }

    void Type(const QString &ALine)
    {
        auto &Input = *FFrame.findChild<QLineEdit *>(QStringLiteral("edMsg"));
        Input.setText(ALine);
        QTest::keyClick(&Input, Qt::Key_Return);
    }

    QString Shown() const { return FFrame.findChild<TCodeMemo *>(QStringLiteral("Memo"))->toPlainText(); }
    TBoardSimulator &Board() { return FBoard; }

private:
    static TBoardSimulator::TOptions Options(std::map<std::string, std::string> AFiles)
    {
        TBoardSimulator::TOptions Result;
        Result.FlashFiles = std::move(AFiles);
        return Result;
    }

    TBoardSimulator FBoard;
    TfrTerminal FFrame;
};

// A typed line runs on the board and its output comes back into the memo.
TEST(TerminalOnBoard, TypedLineRunsOnTheBoard)
{
    TTerminalOnBoard Terminal;
    ASSERT_EQ(Terminal.Connect(), "");
    Terminal.Type(QStringLiteral("print(6 * 7)"));
    // toPlainText joins blocks with "\n", so this matches the echo of the typed line, the result
    // 42 and the next prompt. The board gets 20 seconds.
    EXPECT_TRUE(WaitUntil([&] { return Terminal.Shown().contains(QStringLiteral("print(6 * 7)\n42\n>>> ")); }, 20000))
        << Terminal.Shown().toStdString();
}

// The file commands answer in the interface language and show none of the link's own lines:
// the count of /list, the lines of /view without their markers, a file that is not there, what
// /del did, and no program of the link's.
TEST(TerminalOnBoard, FileCommandsAnswerInTheInterfaceLanguageOnly)
{
    const struct {
        const char *Language;
        std::vector<QString> Answers;
    } Cases[] = {
        {"English",
         {"2 file(s)", "> x = '\\'", "There is no file c.py on the board.", "Deleted a.py from the board.",
          "There is no file a.py on the board.", "1 file(s)"}},
        {"Korean",
         {"파일 2개", "> x = '\\'", "보드에 c.py 파일이 없습니다.", "보드에서 a.py 파일을 지웠습니다.",
          "보드에 a.py 파일이 없습니다.", "파일 1개"}},
    };
    const char *const Commands[] = {"/list", "/view b.py", "/view c", "/del a.py", "/del a.py", "/list"};
    qputenv("VEMTO_PROGRAM_DIR", VEMTO_PROGRAM_DIR);
    for (const auto &Case : Cases) {
        SetCountry("Korea", Case.Language);
        LoadLanguageStrings();
        // A fresh board per language, so a.py exists again for each pass.
        TTerminalOnBoard Terminal({{"a.py", "print('a')\n"}, {"b.py", "x = '\\'\n"}});
        ASSERT_EQ(Terminal.Connect(), "");
        for (std::size_t Step = 0; Step < std::size(Commands); ++Step) {
            // Each answer is searched only in text added after its own command, because the two
            // "/del a.py" steps answer differently.
            const qsizetype Before = Terminal.Shown().size();
            Terminal.Type(QString::fromLatin1(Commands[Step]));
            EXPECT_TRUE(WaitUntil([&] { return Terminal.Shown().mid(Before).contains(Case.Answers[Step]); }, 20000))
                << Case.Language << " " << Commands[Step] << "\n"
                << Terminal.Shown().toStdString();
        }
        const QString Shown = Terminal.Shown();
        // None of the link's own lines, markers or errors may reach the memo.
        for (const char *Hidden : {"### ", "import os", "os.remove", "listdir", "Traceback", "_codes_"})
            EXPECT_FALSE(Shown.contains(QString::fromLatin1(Hidden))) << Case.Language << " shows " << Hidden << "\n"
                                                                      << Shown.toStdString();
        EXPECT_FALSE(Terminal.Board().FlashFileExists("a.py"));
        EXPECT_TRUE(Terminal.Board().FlashFileExists("b.py"));
    }
    // Puts English back, because the loaded language strings outlive this test.
    SetCountry("Korea", "English");
    LoadLanguageStrings();
}

} // namespace
