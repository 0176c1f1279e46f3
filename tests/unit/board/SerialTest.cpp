/*
 * Tests the TSerial facade against a pseudo-terminal playing the board. Connect accepts a bare
 * port name or a command followed by one. A connect that fails leaves no unit and gives an
 * errno-based reason. While the answer wait is set, Connect also sends Ctrl-C and Ctrl-B and only
 * succeeds when the board answers with a prompt. A THubRecorder checks the PortOpened and
 * ConnectFailed broadcasts, and further tests cover reopening, closing, terminating and a facade
 * that has no unit.
 */
#include "board/Serial.h"
#include "board/SerialUnit.h"

#include "SerialPty.h"
#include "common/HubRecorder.h"
#include "common/Wait.h"

#include <gtest/gtest.h>

namespace {

struct TConnectCase {
    const char *Name;
    std::string Prefix;
};

void PrintTo(const TConnectCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class SerialConnect : public ::testing::TestWithParam<TConnectCase>
{};

// The port is the text after the first blank with extra blanks skipped, or the whole text when it
// has none. WriteLn's line reaches the board ending in "\n\r".
TEST_P(SerialConnect, TakesThePortNameAfterTheFirstBlank)
{
    TSerialPty Pty;
    TSerial Serial;
    Serial.Connect(GetParam().Prefix + Pty.Name());
    EXPECT_TRUE(Serial.Connected()) << Serial.LastError();
    EXPECT_EQ(Serial.Port(), Pty.Name());
    EXPECT_EQ(Serial.LastError(), "");
    Serial.WriteLn("print(1)");
    // The pty's reader thread collects bytes on its own, so the check polls rather than reading
    // once.
    EXPECT_TRUE(WaitUntil([&] { return Pty.Received() == "print(1)\n\r"; })) << Pty.Received();
}

INSTANTIATE_TEST_SUITE_P(Texts, SerialConnect,
                         ::testing::Values(TConnectCase{"Command", "/connect "}, TConnectCase{"BareName", ""},
                                           TConnectCase{"ExtraBlanks", "/connect   "}),
                         [](const ::testing::TestParamInfo<TConnectCase> &AInfo) { return AInfo.param.Name; });

// A second Connect to a missing device also drops the working link. The RunCode and Stop that
// follow must send nothing, and 100 ms of event processing gives a stray write time to appear.
TEST(Serial, FailedConnectLeavesNoUnitAndTellsWhy)
{
    TSerialPty Pty;
    TSerial Serial;
    Serial.Connect(Pty.Name());
    ASSERT_TRUE(Serial.Connected());
    Serial.Connect("/connect /dev/ttyNoSuchBoard42");
    EXPECT_FALSE(Serial.Connected());
    EXPECT_EQ(Serial.Unit(), nullptr);
    EXPECT_EQ(Serial.LastError(), "Unable to open com port (Error: 2): No such file or directory");
    Serial.RunCode("print(1)", true);
    Serial.Stop();
    EXPECT_EQ(Serial.Unit(), nullptr);
    ProcessEventsFor(100);
    EXPECT_EQ(Pty.Received(), "");
}

// Holder keeps the pty open, so the second open fails with errno 16 instead of sharing the port.
TEST(Serial, PortHeldElsewhereIsReportedBusy)
{
    TSerialPty Pty;
    TSerial Holder;
    Holder.Connect(Pty.Name());
    ASSERT_TRUE(Holder.Connected());
    TSerial Serial;
    Serial.Connect(Pty.Name());
    EXPECT_FALSE(Serial.Connected());
    EXPECT_EQ(Serial.LastError(), "Unable to open com port (Error: 16): Device or resource busy");
}

// Connecting asks the board to answer at its prompt; the wait is switched on for these tests.
class SerialAnswer : public ::testing::Test
{
protected:
    // The wait is a static setting, so TearDown puts it back to 0 for the other tests, whose ptys
    // never answer.
    void SetUp() override { TSerial::SetAnswerWait(TSerial::AnswerTimeOut); }
    void TearDown() override { TSerial::SetAnswerWait(0); }
};

// A port that opens but where no board answers (a built-in serial port, a wrong COM port) is
// no connection: it is closed again, and the failure is told with the port's name.
TEST_F(SerialAnswer, APortWhereNoBoardAnswersIsNotConnected)
{
    TSerialPty Pty;
    TSerial Serial;
    THubRecorder Recorder;
    Serial.Connect(Pty.Name());
    EXPECT_FALSE(Serial.Connected());
    EXPECT_EQ(Serial.Unit(), nullptr);
    EXPECT_EQ(Serial.LastError(), TSerial::NoAnswer);
    // Ctrl-C for a board at its prompt or running a program, Ctrl-B for one left in its raw REPL.
    EXPECT_EQ(Pty.Received(), "\x03\x02");
    // ConnectFailed arrives through the hub, so it is waited for. Its Port value is the pty's
    // name, and its Reason text contains that name.
    ASSERT_TRUE(WaitUntil([&] { return Recorder.Texts("ConnectFailed").size() == 1; }));
    EXPECT_EQ(Recorder.Values("ConnectFailed", "Port"), std::vector<std::string>{Pty.Name()});
    EXPECT_NE(Recorder.Values("ConnectFailed", "Reason").front().find(Pty.Name()), std::string::npos);
    EXPECT_TRUE(Recorder.Texts("PortOpened").empty());
    // Closed again: another program may open it now.
    TSerial Other;
    // The pty still has no responder, so Other connects with the wait off to show the port was
    // released.
    TSerial::SetAnswerWait(0);
    Other.Connect(Pty.Name());
    EXPECT_TRUE(Other.Connected()) << Other.LastError();
}

struct TAnswerCase {
    const char *Name;
    std::string Answer; // what the board says to Ctrl-C
    // What the board says to Ctrl-B; empty means no reply.
    std::string AnswerToCtrlB;
};

void PrintTo(const TAnswerCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class SerialAnswers : public SerialAnswer, public ::testing::WithParamInterface<TAnswerCase>
{};

TEST_P(SerialAnswers, ABoardThatAnswersIsConnected)
{
    TSerialPty Pty;
    // This runs on the pty's reader thread. Ctrl-C is checked first, so a chunk holding both
    // control bytes gets only Answer.
    Pty.SetResponder([](const std::string &AChunk) {
        if (AChunk.find('\x03') != std::string::npos)
            return GetParam().Answer;
        return AChunk.find('\x02') != std::string::npos ? GetParam().AnswerToCtrlB : std::string();
    });
    TSerial Serial;
    THubRecorder Recorder;
    Serial.Connect(Pty.Name());
    EXPECT_TRUE(Serial.Connected()) << Serial.LastError();
    EXPECT_TRUE(WaitUntil([&] { return Recorder.Texts("PortOpened").size() == 1; }));
}

// "InTheRawRepl" answers only Ctrl-B. "PromptInPieces" splits ">>> " into ">" for Ctrl-C and ">> "
// for Ctrl-B, so the prompt must be recognised across two answers.
INSTANTIATE_TEST_SUITE_P(
    Boards, SerialAnswers,
    ::testing::Values(
        TAnswerCase{"AtThePrompt", "\r\n>>> ", ""},
        TAnswerCase{"RunningAProgram", "Traceback (most recent call last):\r\nKeyboardInterrupt: \r\n>>> ", ""},
        TAnswerCase{"InTheRawRepl", "", "\r\nMicroPython v1.9.4 on 2018-05-11; ESP32 module with ESP32\r\n>>> "},
        TAnswerCase{"PromptInPieces", ">", ">> "}),
    [](const ::testing::TestParamInfo<TAnswerCase> &AInfo) { return AInfo.param.Name; });

// A freed unit's memory may serve the next one, so the new connection is told by its opening.
TEST(Serial, OpenReconnectsToTheSamePort)
{
    TSerialPty Pty;
    TSerial Serial;
    // Events left over from earlier tests are processed before the recorder exists, so it counts
    // only this test's two openings.
    ProcessEventsFor(20);
    THubRecorder Recorder;
    Serial.Connect(Pty.Name());
    // Open on a facade already connected reopens the same port, giving a second PortOpened.
    Serial.Open();
    EXPECT_TRUE(Serial.Connected());
    EXPECT_EQ(Serial.Port(), Pty.Name());
    EXPECT_TRUE(WaitUntil([&] { return Recorder.Texts("PortOpened").size() == 2; }));
}

TEST(Serial, CloseForgetsTheUnit)
{
    TSerialPty Pty;
    TSerial Serial;
    Serial.Connect(Pty.Name());
    // Close clears Port to "" and frees the device, which the Next connection then proves.
    Serial.Close();
    EXPECT_EQ(Serial.Unit(), nullptr);
    EXPECT_FALSE(Serial.Connected());
    EXPECT_EQ(Serial.Port(), "");
    TSerial Next;
    Next.Connect(Pty.Name());
    EXPECT_TRUE(Next.Connected()) << "a closed link must release its port";
}

TEST(Serial, TerminateStopsTheLinkForGood)
{
    TSerialPty Pty;
    TSerial Serial;
    Serial.Connect(Pty.Name());
    Serial.Terminate();
    EXPECT_EQ(Serial.Unit(), nullptr);
    EXPECT_FALSE(Serial.Connected());
    // A second Terminate on a terminated facade must return quietly; the test passes if nothing
    // throws or crashes.
    Serial.Terminate();
}

TEST(Serial, QueriesOnAnEmptyFacadeCreateAnUnopenedUnit)
{
    // Each query runs on a fresh facade and must create a unit but not open a port.
    const std::vector<std::pair<const char *, std::function<void(TSerial &)>>> Queries{
        {"PortList", [](TSerial &ASerial) { ASerial.PortList(); }},
        {"SetPort", [](TSerial &ASerial) { ASerial.SetPort("ttyUSB9"); }},
    };
    for (const auto &[Name, Query] : Queries) {
        TSerial Serial;
        Query(Serial);
        ASSERT_NE(Serial.Unit(), nullptr) << Name;
        EXPECT_FALSE(Serial.Connected()) << Name;
    }
}

// Every forwarded call returns without creating a unit when the facade has none.
TEST(Serial, ForwardedOperationsOnAnEmptyFacadeDoNothing)
{
    TSerial Serial;
    Serial.Stop();
    Serial.Write("x");
    Serial.WriteLn("x");
    Serial.RunCode("x", true);
    Serial.SaveToFile("a.py", "x", true);
    Serial.UploadFile("a.py", true);
    Serial.UploadFile("a.py", "b.py", true);
    EXPECT_EQ(Serial.Unit(), nullptr);
    EXPECT_FALSE(Serial.Connected());
}

} // namespace
