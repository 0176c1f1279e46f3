#include "BoardLinkFixture.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "board/BoardCode.h"
#include "board/SerialUnit.h"
#include "common/HubRecorder.h"
#include "common/LinkOutput.h"
#include "common/Wait.h"
#include "support/NamedShareMemory.h"

// What reaches a real board: its prompt and input() keep printable ASCII only, its raw REPL
// takes every byte; the simulated board behaves so, and Korean must still arrive exactly.
namespace {

// Waits until the link's display text holds AText, and answers all of it.
std::string ShownUntil(const std::string &AText)
{
    std::string Shown;
    WaitUntil(
        [&] {
            Shown += TakeLinkOutput();
            return Shown.find(AText) != std::string::npos;
        },
        20000);
    return Shown;
}

// A connect that waits for the board's answer, as the program does.
struct TAnswerWait {
    explicit TAnswerWait(int AMs) { TSerial::SetAnswerWait(AMs); }
    ~TAnswerWait() { TSerial::SetAnswerWait(0); }
};

} // namespace

// A program with Korean in its strings and comments runs as written in every transfer mode, and
// a Korean answer to its input() reaches it as typed.
TEST_P(TransferModeFixture, KoreanTextAndAnswersArriveAsTyped)
{
    StartBoard();
    FSession->RunCode("name = input('이름? ')  # 질문\nprint('안녕', name, len(name))\n");
    TSerial::Obj().Answer("민아");
    EXPECT_EQ(Finish(), "이름? 민아\n안녕 민아 2\n");
    FSession->RunCode("answer = input()\nprint(answer == 'ok 가나 😀', len(answer))\n");
    TSerial::Obj().Answer("ok 가나 😀");
    EXPECT_EQ(Finish(), "ok 가나 😀\nTrue 7\n");
}

// The blocks' choice lesson asks for "네" and compares the answer with it.
TEST_P(TransferModeFixture, TheChoiceLessonHearsItsAnswer)
{
    StartBoard();
    FSession->RunCode("answer = input('계속할까요? (네/아니오) ')\nif answer == '네':\n    "
                      "print('계속합니다')\nelse:\n    print('그만합니다')\n");
    TSerial::Obj().Answer("네");
    const std::string Output = Finish();
    EXPECT_NE(Output.find("계속합니다"), std::string::npos) << Output;
}

// A line typed at the normal prompt goes through its ASCII-only line editor: Korean inside
// quotes goes as escapes, a comment with Korean is left out, a name in Korean is refused and
// the student told so.
TEST_F(BoardLinkFixture, TypedLinesWithKoreanReachThePromptExactly)
{
    StartBoard();
    FSession.reset();
    TSerial::Obj().WriteLn("");
    ASSERT_TRUE(WaitUntil([] {
        TakeLinkOutput();
        return TSerial::Obj().Unit()->AtPrompt();
    }));
    TSerial::Obj().WriteLn("print(\"안녕\", len('보드'))  # 인사");
    const std::string Shown = ShownUntil("안녕 2\r\n>>> ");
    EXPECT_NE(Shown.find("안녕 2\r\n>>> "), std::string::npos) << Shown;
    TSerial::Obj().WriteLn("이름 = 3");
    const std::string Refused = ShownUntil("이름 = 3");
    EXPECT_EQ(Refused.find("Error"), std::string::npos) << Refused;
    EXPECT_TRUE(TSerial::Obj().Unit()->AtPrompt());
}

// A file run on the board with /run may ask too: a Korean answer reaches it as typed.
TEST_F(BoardLinkFixture, AFileRunOnTheBoardHearsAKoreanAnswer)
{
    std::ifstream Disk(VEMTO_SOURCE_DIR "/content/common/py/Toru/v1.9.4/disk.py", std::ios::binary);
    const std::string DiskPy((std::istreambuf_iterator<char>(Disk)), std::istreambuf_iterator<char>());
    StartBoard(
        {{"disk.py", DiskPy}, {"ask.py", "answer = input('? ')\nprint('same' if answer == '네' else 'different')\n"}});
    FSession.reset();
    TSerial::Obj().WriteLn("/run ask");
    TSerial::Obj().Answer("네");
    const std::string Shown = ShownUntil("same");
    EXPECT_EQ(Shown.find("different"), std::string::npos) << Shown;
}

// A file comes back from the board exactly: a last line without a line end, CR LF line ends,
// Korean, backslashes and a lone carriage return.
TEST_F(BoardLinkFixture, ViewGivesTheEditorTheFileExactly)
{
    StartBoard(
        {{"noend.py", "print(1)\nprint('끝')"}, {"crlf.py", "a = 1\r\nb = '\\\\'\r\n"}, {"odd.txt", "x\ry\n\n\tz \n"}});
    for (const std::string Name : {"noend.py", "crlf.py", "odd.txt"}) {
        TNamedShareMemory::Write("editor.filename", "");
        FSession->Command("/view " + Name);
        Finish();
        ASSERT_TRUE(WaitUntil([&] { return TNamedShareMemory::Read("editor.filename") == Name; })) << Name;
        EXPECT_EQ(TNamedShareMemory::Read("editor.text"), FBoard->ReadFlashFile(Name)) << Name;
    }
}

// A save stopped part-way leaves NAME.tmp; the next save of that name leaves none, and the
// terminal and the window that saved hear where the file went.
TEST_P(TransferModeFixture, ASaveRemovesAStaleTemporaryFileAndTellsWhereItSaved)
{
    StartBoard({{"a.py", "old\n"}, {"a.py.tmp", std::string(5000, 'h')}});
    THubRecorder Hub;
    FSession->SaveToFile("a.py", "new\n");
    EXPECT_EQ(Finish(), "");
    EXPECT_EQ(FBoard->ReadFlashFile("a.py"), "new\n");
    EXPECT_FALSE(FBoard->FlashFileExists("a.py.tmp"));
    ASSERT_TRUE(WaitUntil([&] { return !Hub.Values("BoardFileSaved", "Filename").empty(); }));
    EXPECT_EQ(Hub.Values("BoardFileSaved", "Filename"), std::vector<std::string>{"a.py"});
}

// Stopping a lesson switches its outputs off only where the board library is there to do it;
// without it nothing is said about a name the student never wrote.
TEST_F(BoardLinkFixture, StopWithoutTheBoardLibraryPrintsNoTraceback)
{
    StartBoard();
    FSession->RunCode("import time\nwhile True:\n    time.sleep(0.05)\n");
    FSession->Wait(300);
    FSession->Stop();
    Finish(TBoardSession::srStopped);
    FSession->Command("turnoff_pins()");
    EXPECT_EQ(Finish(), "");
}

// Connected means the board answered at its prompt.
TEST_F(BoardLinkFixture, ConnectsOnceTheBoardHasAnswered)
{
    TAnswerWait Wait(TSerial::AnswerTimeOut);
    THubRecorder Hub;
    StartBoard();
    EXPECT_TRUE(TSerial::Obj().Connected());
    ASSERT_TRUE(WaitUntil([&] { return Hub.Texts("PortOpened").size() == 1; }));
    EXPECT_TRUE(Hub.Texts("ConnectFailed").empty());
    FSession->RunCode("print('answered')\n");
    EXPECT_EQ(Finish(), "answered\n");
}
