/*
 * Tests TSerialUnit, which queues board commands in a send buffer that a worker thread writes to
 * the port. Before sending the next entry, the worker waits for the board's echo or, without one,
 * for a time-out, and entries always leave at least a send interval apart. The fixture opens a
 * unit on a fresh pseudo-terminal and counts the unit's open and close notices through a listener.
 * Other tests cover a closed link, a failed open, timing, received text, a vanishing board, a stop
 * during a blocked write, size limits, a port change, and a reply queued from the GUI thread while
 * the worker writes.
 */
#include "board/SerialUnit.h"
#include "board/BoardCode.h"
#include "board/ComPort.h"
#include "board/Serial.h"
#include "core/Core.h"
#include "core/Globals.h"
#include "core/JsonData.h"

#include "SerialPty.h"
#include "common/DebugCapture.h"
#include "common/Wait.h"

#include <gtest/gtest.h>

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Counts what a unit tells of its port, from whichever thread it tells it.
struct TPortEvents {
    // Only the first member of the listener is set; it is called with whether the port opened. The
    // counters are atomic because the worker may call it.
    TSerialUnit::TListener Listener()
    {
        return {[this](TSerialUnit *, bool AOpen) { ++(AOpen ? Opened : Closed); }, {}};
    }

    std::atomic<int> Opened{0};
    std::atomic<int> Closed{0};
};

// For failure messages: 1.5 s becomes "1500 ms".
std::string Milliseconds(TSerialPty::TClock::duration ADuration)
{
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(ADuration).count()) + " ms";
}

// A unit opened on a fresh pseudo-terminal.
class SerialUnitOnPty : public ::testing::Test
{
protected:
    // Members are built in declaration order, so Pty exists before Unit opens it, and Events
    // outlives nothing it is captured by.
    void SetUp() override
    {
        Unit.SetPort(Pty.Name());
        Unit.Open();
    }

    void TearDown() override
    {
        Unit.Close();
        // The fast-transfer setting outlives the fixture, so it is restored even after a test
        // switched it off.
        SetFastTransfer(true);
    }

    bool WaitForBoardToRead(const std::string &AText, int ATimeOutMs = 5000)
    {
        return WaitUntil([&] { return Pty.Received().find(AText) != std::string::npos; }, ATimeOutMs);
    }

    TSerialPty Pty;
    TPortEvents Events;
    TSerialUnit Unit{Events.Listener()};
};

// Stop on a closed unit queues a Ctrl-C, but Open clears the buffer, so that stale byte never
// reaches the board.
TEST(SerialUnit, StopOnAClosedLinkQueuesCtrlCWhichOpenDiscards)
{
    TSerialPty Pty;
    TSerialUnit Unit;
    Unit.Stop();
    EXPECT_EQ(Unit.SendBuffer(), std::vector<std::string>{TBoardCode::CtrlC});
    Unit.SetPort(Pty.Name());
    Unit.Open();
    EXPECT_TRUE(Unit.SendBuffer().empty());
    Unit.Close();
}

// Each operation runs on its own fresh unit; none of them may leave an entry while no port is
// open.
TEST(SerialUnit, OperationsOnAClosedLinkQueueNothing)
{
    const std::vector<std::pair<const char *, std::function<void(TSerialUnit &)>>> Operations{
        {"Write", [](TSerialUnit &AUnit) { AUnit.Write("x"); }},
        {"WriteLn", [](TSerialUnit &AUnit) { AUnit.WriteLn("print(1)"); }},
        {"WriteLnList", [](TSerialUnit &AUnit) { AUnit.WriteLn("/list"); }},
        {"RunCode", [](TSerialUnit &AUnit) { AUnit.RunCode("print(1)", true); }},
        {"SaveToFile", [](TSerialUnit &AUnit) { AUnit.SaveToFile("a.py", "x = 1", true); }},
        {"UploadFile", [](TSerialUnit &AUnit) { AUnit.UploadFile("boot.py", true); }},
    };
    for (const auto &[Name, Operation] : Operations) {
        TSerialUnit Unit;
        Operation(Unit);
        EXPECT_TRUE(Unit.SendBuffer().empty()) << Name;
        EXPECT_FALSE(Unit.Connected()) << Name;
    }
}

// The failed Open throws EComPort but keeps the port name set before it.
TEST(SerialUnit, FailedOpenRaisesAndLeavesTheUnitClosed)
{
    TSerialUnit Unit;
    Unit.SetPort("/dev/ttyNoSuchBoard42");
    EXPECT_THROW(Unit.Open(), EComPort);
    EXPECT_FALSE(Unit.Connected());
    EXPECT_EQ(Unit.Port(), "/dev/ttyNoSuchBoard42");
}

// Close on a unit that was never opened still terminates it and lets its worker end.
TEST(SerialUnit, CloseEndsTheWorker)
{
    TSerialUnit Unit;
    EXPECT_FALSE(Unit.IsTerminated());
    Unit.Close();
    EXPECT_TRUE(Unit.IsTerminated());
    EXPECT_TRUE(WaitUntil([&] { return Unit.WorkerEnded(); }));
}

TEST_F(SerialUnitOnPty, OpenBroadcastsPortOpened)
{
    EXPECT_TRUE(Unit.Connected());
    EXPECT_TRUE(WaitUntil([&] { return Events.Opened == 1; }));
}

// With fast transfer off and every chunk echoed, the board must see a Ctrl-C followed by each
// RunCode entry in order. The "exec(_codes_)" line is the last entry, so the test waits for it.
TEST_F(SerialUnitOnPty, EntriesReachTheBoardInOrder)
{
    SetFastTransfer(false);
    Pty.SetResponder([](const std::string &AChunk) { return AChunk; });
    Unit.RunCode("for i in range(3):\n    print('ab')\n", true);
    ASSERT_TRUE(WaitForBoardToRead("exec(_codes_)\n\r"));
    std::string Expected;
    for (const std::string &Entry : TBoardCode::RunCode("for i in range(3):\n    print('ab')\n"))
        Expected += Entry;
    EXPECT_EQ(Pty.Received(), TBoardCode::CtrlC + Expected);
}

// Nothing echoes "first", so "second" leaves only after the roughly 500 ms time-out; 450 ms allows
// for the reader noticing the first write late.
TEST_F(SerialUnitOnPty, WithoutAnAnswerTheNextEntryWaitsForTheTimeOut)
{
    Unit.Write("first");
    Unit.Write("second");
    ASSERT_TRUE(WaitForBoardToRead("second"));
    const auto Chunks = Pty.Chunks();
    ASSERT_EQ(Chunks.size(), 2u);
    EXPECT_EQ(Chunks[0].Bytes, "first");
    // The tick is taken after the write; allow for the reader noticing the first entry late.
    EXPECT_GE(Chunks[1].Time - Chunks[0].Time, 450ms) << Milliseconds(Chunks[1].Time - Chunks[0].Time);
}

// The 50 ms delay makes the echo come clearly later than the entry's arrival. Each next chunk must
// then arrive after the previous echo was sent.
TEST_F(SerialUnitOnPty, EachEntryWaitsForTheBoardsEcho)
{
    // Shared with the board's reader thread, which may still answer after the test body.
    struct TEchoTimes {
        std::mutex Mutex;
        std::vector<TSerialPty::TClock::time_point> Times;
    };
    auto Echoed = std::make_shared<TEchoTimes>();
    Pty.SetResponder([Echoed](const std::string &AChunk) {
        std::this_thread::sleep_for(50ms);
        std::lock_guard Lock(Echoed->Mutex);
        Echoed->Times.push_back(TSerialPty::TClock::now());
        return AChunk;
    });
    for (int Line = 0; Line < 5; ++Line)
        Unit.WriteLn("print(" + std::to_string(Line) + ")");
    ASSERT_TRUE(WaitForBoardToRead("print(4)"));
    const auto Chunks = Pty.Chunks();
    ASSERT_EQ(Chunks.size(), 5u);
    std::lock_guard Lock(Echoed->Mutex);
    for (std::size_t Index = 1; Index < Chunks.size(); ++Index)
        EXPECT_GT(Chunks[Index].Time, Echoed->Times[Index - 1]) << "entry " << Index << " left before the echo";
}

// With immediate echoes only the interval paces the 20 entries. Their 19 gaps of at least 10 ms
// give 190 ms, less 20 ms of slack, so the span must be at least 170 ms.
TEST_F(SerialUnitOnPty, EntriesLeaveAtLeastTheSendIntervalApart)
{
    Pty.SetResponder([](const std::string &AChunk) { return AChunk; });
    const int Count = 20;
    for (int Line = 0; Line < Count; ++Line)
        Unit.WriteLn("x" + std::to_string(Line));
    ASSERT_TRUE(WaitForBoardToRead("x19\n\r"));
    const auto Chunks = Pty.Chunks();
    ASSERT_EQ(Chunks.size(), static_cast<std::size_t>(Count));
    // Only the first arrival can be noticed late; every later one leaves a full interval after it.
    const auto Span = Chunks.back().Time - Chunks.front().Time;
    EXPECT_GE(Span, (Count - 1) * 10ms - 20ms) << Milliseconds(Span);
}

TEST_F(SerialUnitOnPty, ReceivedTextReachesTheParserWithoutLineFeeds)
{
    Pty.Send("hello\r\nworld\r\n>>> ");
    std::string Text;
    // GetText returns only text not taken yet, so the loop keeps adding until the prompt has come
    // through.
    EXPECT_TRUE(WaitUntil([&] {
        Text += Unit.GetText();
        return Text.find(">>> ") != std::string::npos;
    }));
    EXPECT_NE(Text.find("hello"), std::string::npos) << Text;
    EXPECT_NE(Text.find("world"), std::string::npos) << Text;
}

// Both writes fail on the hung-up port, yet exactly one close notice may be counted. The 100 ms of
// event processing lets a second notice show up if one was sent.
TEST_F(SerialUnitOnPty, WriteToAVanishedBoardClosesTheLinkOnce)
{
    TDebugCapture Capture;
    Pty.CloseBoardSide();
    Unit.Write("first");
    Unit.Write("second");
    EXPECT_TRUE(WaitUntil([&] { return !Unit.Connected(); }));
    ProcessEventsFor(100);
    EXPECT_EQ(Events.Closed, 1);
    EXPECT_TRUE(Unit.SendBuffer().empty());
}

// Nothing is written, so the unit must notice the hangup by itself, and afterwards a Write queues
// nothing.
TEST_F(SerialUnitOnPty, BoardThatVanishesWhileQuietClosesTheLink)
{
    Pty.CloseBoardSide();
    EXPECT_TRUE(WaitUntil([&] { return Events.Closed == 1; }));
    EXPECT_FALSE(Unit.Connected());
    Unit.Write("after");
    EXPECT_TRUE(Unit.SendBuffer().empty());
}

TEST_F(SerialUnitOnPty, StopDuringALongWriteLeavesTheRestUnwritten)
{
    // The board stops reading, so the worker waits inside its write of the long line.
    std::mutex Gate;
    std::condition_variable Opened;
    bool Open = false;
    // The responder blocks on the first chunk, so the pty's reader stops draining the board side
    // and the worker's write stalls once the pty buffer fills.
    Pty.SetResponder([&](const std::string &) {
        std::unique_lock Lock(Gate);
        Opened.wait(Lock, [&] { return Open; });
        return std::string();
    });
    // WriteLn adds two line-end bytes, so the entry is exactly MaxTransferSize long.
    const std::string Line(TSerialUnit::MaxTransferSize - 2, 'x');
    Unit.WriteLn(Line);
    // An empty buffer while SendBufferEmpty is still false means the worker has taken the line and
    // is still writing it.
    ASSERT_TRUE(WaitUntil([&] { return Unit.SendBuffer().empty() && !Unit.SendBufferEmpty(); }));
    // Neither a stop nor a question about the link waits for that write.
    Unit.Stop();
    EXPECT_TRUE(Unit.Connected());
    {
        std::lock_guard Lock(Gate);
        Open = true;
    }
    Opened.notify_all();
    // Once the gate opens, the last byte to arrive must be the Ctrl-C, and the board must have
    // received less than the line, so the rest of the line was dropped.
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string Received = Pty.Received();
            return !Received.empty() && Received.back() == TBoardCode::CtrlC[0];
        },
        20000));
    EXPECT_LT(Pty.Received().size(), Line.size());
}

TEST_F(SerialUnitOnPty, TooLargeProgramsAndFilesAreRefusedWithANotice)
{
    const std::string Largest(TSerialUnit::MaxTransferSize, 'a');
    const std::string TooLarge = Largest + "b";
    Unit.RunCode(TooLarge, true);
    Unit.SaveToFile("big.py", TooLarge, true);
    EXPECT_TRUE(Unit.SendBuffer().empty());
    const std::string Notices = Unit.GetText();
    // One byte over MaxTransferSize is refused with a notice, and the size is shown rounded to one
    // decimal.
    EXPECT_NE(Notices.find("\r\nThe program is too large for the board (1.1 MB); it can be at most 1 MB.\r\n"),
              std::string::npos)
        << Notices;
    EXPECT_NE(Notices.find("\r\nbig.py is too large for the board (1.1 MB); a file can be at most 1 MB.\r\n"),
              std::string::npos)
        << Notices;
    // Each notice is handed out only once, and exactly MaxTransferSize is still accepted.
    EXPECT_EQ(Unit.GetText(), "");
    Unit.RunCode(Largest, true);
    EXPECT_FALSE(Unit.SendBuffer().empty());
}

TEST_F(SerialUnitOnPty, SettingAnotherPortReopensUnderTheNewName)
{
    TSerialPty Other;
    // SetPort on an open unit reopens it at once on the new port; the old pty receives nothing.
    Unit.SetPort(Other.Name());
    EXPECT_TRUE(Unit.Connected());
    EXPECT_EQ(Unit.Port(), Other.Name());
    Unit.Write("moved");
    EXPECT_TRUE(WaitUntil([&] { return Other.Received() == "moved"; }));
    EXPECT_EQ(Pty.Received(), "");
}

// The board echoes every line and asks for a reboot after each; the parser answers on the GUI
// thread by queuing a line through the facade while the worker holds the link's lock writing.
TEST(SerialUnitDeadlock, BoardAnswersWhileTheWorkerWrites)
{
    TSerialPty Pty;
    // Every chunk is echoed with a reboot request, to which the reply seen is the machine.reset
    // line.
    Pty.SetResponder([](const std::string &AChunk) { return AChunk + "### System.Reboot\r\n"; });
    TSerial &Serial = TSerial::Obj();
    Serial.Connect("/connect " + Pty.Name());
    ASSERT_TRUE(Serial.Connected()) << Serial.LastError();
    std::string Program;
    for (int Line = 0; Line < 40; ++Line)
        Program += "print('" + std::string(150, 'a' + Line % 26) + "')\n";
    Serial.RunCode(Program, false);
    // The answers were queued behind the program, so the first answer shows everything went.
    const bool Answered = WaitUntil(
        [&] { return Pty.Received().find("import machine; machine.reset()\n\r") != std::string::npos; }, 60000);
    // Close runs before the assertions so the shared singleton's link is closed even when the wait
    // timed out.
    Serial.Close();
    EXPECT_TRUE(Answered);
    EXPECT_NE(Pty.Received().find("exec(_codes_)\n\r"), std::string::npos);
}

} // namespace
