#include "board/BoardSession.h"
#include "board/BoardCode.h"
#include "board/Serial.h"

#include "SerialPty.h"
#include "common/Wait.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
