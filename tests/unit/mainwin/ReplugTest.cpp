#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>

#include "MainWindowFixture.h"
#include "board/Serial.h"
#include "common/BoardSimulator.h"
#include "common/Wait.h"
#include "terminal/frTerminal.h"

namespace {

// The simulated board behind a pseudo-terminal whose link in a folder of the test stays the
// port's name: stopping the board takes the port away, starting it again brings it back.
class ReplugTest : public TMainWindowFixture
{
protected:
    void SetUp() override
    {
        TMainWindowFixture::SetUp();
        TSerial::SetAnswerWait(TSerial::AnswerTimeOut);
        ASSERT_TRUE(FFolder.isValid());
        TBoardSimulator::TOptions Options;
        Options.Folder = FFolder.path().toStdString();
        FBoard = std::make_unique<TBoardSimulator>(Options);
    }

    void TearDown() override
    {
        TSerial::SetAnswerWait(0);
        TMainWindowFixture::TearDown();
        FBoard.reset();
    }

    std::string Terminal()
    {
        Window().frTerminal().TimerTimer();
        return Window().frTerminal().findChild<QPlainTextEdit *>()->toPlainText().toStdString();
    }

    QTemporaryDir FFolder;
    std::unique_ptr<TBoardSimulator> FBoard;
};

} // namespace

// The board is pulled out and plugged in again under the same port: the pages hear "lost",
// then the link reconnects by itself, says so, and the terminal keeps what it showed.
TEST_F(ReplugTest, TheSamePortComingBackReconnectsWithoutClearingTheTerminal)
{
    ASSERT_TRUE(FBoard->Start()) << FBoard->ErrorText();
    const std::string Port = FBoard->LinkName();
    TSerial::Obj().Connect(Port);
    ASSERT_TRUE(TSerial::Obj().Connected()) << TSerial::Obj().LastError();
    ASSERT_TRUE(WaitUntil([&] { return Window().BoardState().IsConnected(); }));
    TSerial::Obj().WriteLn("print('before' + 'replug')");
    ASSERT_TRUE(WaitUntil([&] { return Terminal().find("beforereplug") != std::string::npos; })) << Terminal();

    FBoard->Stop();
    ASSERT_TRUE(WaitUntil([&] { return Window().BoardState().Connection() == TBoardState::TConnection::Lost; }));

    ASSERT_TRUE(FBoard->Start()) << FBoard->ErrorText();
    const auto Back = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil([&] { return Window().BoardState().IsConnected(); }, 10000));
    const auto Took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Back);
    std::fprintf(stderr, "[ReplugTest] reconnected %lld ms after the port came back\n",
                 static_cast<long long>(Took.count()));
    EXPECT_LT(Took.count(), 2000);
    EXPECT_EQ(Window().BoardState().Port(), Port);
    EXPECT_TRUE(WaitUntil([&] { return Terminal().find(Port) != std::string::npos; })) << Terminal();
    EXPECT_NE(Terminal().find("beforereplug"), std::string::npos) << Terminal();

    TSerial::Obj().WriteLn("print('after' + 'replug')");
    EXPECT_TRUE(WaitUntil([&] { return Terminal().find("afterreplug") != std::string::npos; })) << Terminal();
}

// A board that does not come back leaves the state lost; connecting elsewhere ends the wait.
TEST_F(ReplugTest, NoReconnectWhileThePortIsAway)
{
    ASSERT_TRUE(FBoard->Start()) << FBoard->ErrorText();
    TSerial::Obj().Connect(FBoard->LinkName());
    ASSERT_TRUE(WaitUntil([&] { return Window().BoardState().IsConnected(); }));
    FBoard->Stop();
    ASSERT_TRUE(WaitUntil([&] { return Window().BoardState().Connection() == TBoardState::TConnection::Lost; }));
    ProcessEventsFor(1000);
    EXPECT_EQ(Window().BoardState().Connection(), TBoardState::TConnection::Lost);
    EXPECT_FALSE(TSerial::Obj().Connected());
}

// Find my board tries the ports in turn (those behind a USB bridge first, then the others, then
// the one used last) and keeps the first where a board answers.
TEST_F(ReplugTest, FindMyBoardConnectsToThePortWhereABoardAnswers)
{
    ASSERT_TRUE(FBoard->Start()) << FBoard->ErrorText();
    Window().UserState().SetLastPort(FBoard->LinkName());
    TJsonData Find = Message("VemtoCodeConnect", {{"Port", ""}});
    Window().BoardCommands().rp_VemtoCodeConnect(Find);
    EXPECT_TRUE(TSerial::Obj().Connected()) << TSerial::Obj().LastError();
    EXPECT_EQ(TSerial::Obj().Port(), FBoard->LinkName());
    EXPECT_TRUE(WaitUntil([&] { return Window().BoardState().IsConnected(); }));
}
