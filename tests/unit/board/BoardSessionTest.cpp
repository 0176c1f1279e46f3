#include "board/BoardSession.h"
#include "board/BoardCode.h"
#include "board/Serial.h"

#include "SerialPty.h"
#include "common/Wait.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What the board prints for a program framed line by line: every framed line echoed behind
// the prompt, then the program's own output and the prompt again.
std::string EchoOf(const std::vector<std::string> &AEntries, const std::string &AOutput)
{
    std::string Text;
    for (const std::string &Entry : AEntries)
        Text += ">>> " + Entry.substr(0, Entry.size() - 2) + "\r\n";
    return Text + AOutput + ">>> ";
}

TEST(BoardSession, ProgramLinesThatLookLikePromptsAreHandedOnUnchanged)
{
    std::string Output;
    TBoardSession Session([&](const std::string &AText) { Output += AText; });
    const std::string Source = "print('>>> x')\nprint('... y')\nprint('>>>')\n";
    Session.RunCode(Source);
    Session.Receive(EchoOf(TBoardCode::RunCode(Source), ">>> x\r\n... y\r\n>>>\r\n"));
    EXPECT_EQ(Output, ">>> x\n... y\n>>>\n");
    EXPECT_EQ(Session.Result(), TBoardSession::srDone);
}

TEST(BoardSession, OutputInOneChunkOrByteByByteGivesTheSameLines)
{
    const std::string Source = "for i in range(3):\n    print(i)\n";
    const std::string Board = "leftover\r\n" + EchoOf(TBoardCode::RunCode(Source), "0\r\n1\r\n2\r\n");
    for (const bool ByteByByte : {false, true}) {
        std::string Output;
        TBoardSession Session([&](const std::string &AText) { Output += AText; });
        Session.RunCode(Source);
        if (ByteByByte)
            for (const char Char : Board)
                Session.Receive(std::string(1, Char));
        else
            Session.Receive(Board);
        EXPECT_EQ(Output, "0\n1\n2\n") << ByteByByte;
        EXPECT_EQ(Session.Result(), TBoardSession::srDone) << ByteByByte;
    }
}

// The board takes the lines but never answers: the abandoned command interrupts it and returns
// once the interruption has left, without waiting for a prompt that never comes.
TEST(BoardSession, AbandonOnASilentBoardSendsCtrlCAndReturns)
{
    TSerialPty Pty;
    TSerial::Obj().Connect(Pty.Name());
    ASSERT_TRUE(TSerial::Obj().Connected()) << TSerial::Obj().LastError();
    {
        TBoardSession Session([](const std::string &) {});
        Session.RunCode("print(1)\n");
        EXPECT_EQ(Session.Wait(100), TBoardSession::srTimeOut);
        Session.Abandon();
        EXPECT_TRUE(WaitUntil([&] {
            const std::string Received = Pty.Received();
            return !Received.empty() && Received.back() == TBoardCode::CtrlC[0];
        })) << Pty.Received();
    }
    TSerial::Obj().Close();
}

} // namespace
