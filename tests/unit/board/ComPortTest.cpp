/*
 * Tests TComPort against a fresh pseudo-terminal whose other end plays the board. The tests cover
 * errors on opening, one opener at a time, open and close hooks, writing bytes unchanged, and
 * turning received bytes into UTF-8 delivered on the test's own thread. They also cover slicing a
 * flood of input, failure after hang-up, and avoiding deadlock with a writer's lock. The fixture
 * sets the port name and the reception handler before Open, and each test may replace OnRxChar to
 * observe deliveries its own way.
 */
#include "board/ComPort.h"

#include "SerialPty.h"
#include "common/Wait.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

namespace {

// A port on a fresh pseudo-terminal that records, on the thread it is delivered to, every
// reception and the text read for it.
class ComPortOnPty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handler is assigned before Open, so any reception delivered once the port is open
        // reaches it.
        Port.SetPort(Pty.Name());
        Port.OnRxChar = [this](TBoardPort *ASender, int ACount) {
            // Kept so tests can compare the delivering thread with the test's own thread.
            DeliveredOnThread = std::this_thread::get_id();
            std::string Text;
            // Reads exactly the count the delivery reports, and appends it so Read holds
            // everything received, in order, across deliveries.
            ASender->ReadStr(Text, ACount);
            Read += Text;
        };
        Port.Open();
    }

    bool WaitForRead(const std::string &AText)
    {
        // Compares the whole text read so far, so missing or extra bytes keep this false until
        // WaitUntil gives up.
        return WaitUntil([&] { return Read == AText; });
    }

    TSerialPty Pty;
    TComPort Port;
    std::string Read;
    std::thread::id DeliveredOnThread;
};

// The error Open raised, or one with code 0 when it did not raise.
EComPort OpenFailure(TComPort &APort)
{
    // Turns a raised EComPort into a value; if Open succeeds, the port is left open and code 0 is
    // returned.
    try {
        APort.Open();
    } catch (const EComPort &E) {
        return E;
    }
    return EComPort(0);
}

TEST(ComPort, MissingPortRaisesCodeOneWithFileNotFound)
{
    TComPort Port;
    Port.SetPort("/dev/ttyNoSuchBoard42");
    const EComPort Error = OpenFailure(Port);
    // Code 1 marks a failed open, and the message embeds the platform error number, here ENOENT.
    EXPECT_EQ(Error.Code(), 1);
    EXPECT_EQ(Error.PlatformError(), ENOENT);
    EXPECT_STREQ(Error.what(), "Unable to open com port (Error: 2)");
    EXPECT_FALSE(Port.Connected());
}

TEST(ComPort, PortHeldByAnotherOpenerIsBusy)
{
    TSerialPty Pty;
    TComPort First;
    First.SetPort(Pty.Name());
    First.Open();
    TComPort Second;
    Second.SetPort(Pty.Name());
    const EComPort Error = OpenFailure(Second);
    EXPECT_EQ(Error.Code(), 1);
    // The second opener is refused with EBUSY while the first still holds the line, and the first
    // stays connected.
    EXPECT_EQ(Error.PlatformError(), EBUSY);
    EXPECT_EQ(Error.Reason(), "Device or resource busy");
    EXPECT_FALSE(Second.Connected());
    EXPECT_TRUE(First.Connected());
}

TEST(ComPort, ClosedPortCanBeOpenedByTheNextOpener)
{
    TSerialPty Pty;
    TComPort First;
    First.SetPort(Pty.Name());
    First.Open();
    // Close must give up the hold on the line, or the second Open would fail as busy.
    First.Close();
    TComPort Second;
    Second.SetPort(Pty.Name());
    Second.Open();
    EXPECT_TRUE(Second.Connected());
}

TEST(ComPort, HooksRunOnOpenAndClose)
{
    TSerialPty Pty;
    TComPort Port;
    Port.SetPort(Pty.Name());
    std::vector<std::string> Calls;
    // Each hook records whether Connected had already changed when it ran; "open?" or "close?"
    // would show a hook running too early.
    Port.OnAfterOpen = [&](TBoardPort *) { Calls.push_back(Port.Connected() ? "open" : "open?"); };
    Port.OnAfterClose = [&](TBoardPort *) { Calls.push_back(Port.Connected() ? "close?" : "close"); };
    Port.Open();
    // Opening an open port and closing a closed one must not run the hooks again, so exactly two
    // calls are expected.
    Port.Open();
    Port.Close();
    Port.Close();
    EXPECT_EQ(Calls, (std::vector<std::string>{"open", "close"}));
}

TEST(ComPort, WriteOnClosedPortRaisesPortNotOpen)
{
    TComPort Port;
    try {
        Port.WriteStr("x");
        FAIL() << "writing to a closed port succeeded";
    } catch (const EComPort &E) {
        // Writing to a port that was never opened raises code 24 rather than writing nothing.
        EXPECT_EQ(E.Code(), 24);
        EXPECT_STREQ(E.what(), "Port Not Open");
    }
}

TEST_F(ComPortOnPty, WritesUtf8BytesUnchanged)
{
    const std::string Text = "print('h\xC3\xA9llo \xEC\x95\x88\xEB\x85\x95')\n\r";
    // The text mixes ASCII with multi-byte characters and ends in LF CR; the board side must
    // receive exactly these bytes.
    Port.WriteStr(Text);
    EXPECT_TRUE(WaitUntil([&] { return Pty.Received() == Text; })) << Pty.Received();
}

// One reception case: its test name, the pieces sent one after another, and the UTF-8 text
// expected in Read.
struct TReceiveCase {
    const char *Name;
    std::vector<std::string> Pieces;
    std::string Expected;
};

// Lets gtest name the case instead of dumping its bytes.
void PrintTo(const TReceiveCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class ComPortReceive : public ComPortOnPty, public ::testing::WithParamInterface<TReceiveCase>
{};

TEST_P(ComPortReceive, ArrivesOnTheHomeThreadAsUtf8)
{
    for (const std::string &Piece : GetParam().Pieces) {
        Pty.Send(Piece);
        // The pause gives the port a chance to read each piece on its own, so joining across
        // separate reads is exercised.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(WaitForRead(GetParam().Expected)) << Read;
    // Delivery must happen on the test's thread, not on whatever thread reads the line.
    EXPECT_EQ(DeliveredOnThread, std::this_thread::get_id());
}

// NUL bytes are dropped. A lead byte with nothing valid after it, a stray continuation byte, and
// the bytes of a surrogate-range sequence are each taken as one Latin-1 character and re-encoded
// as two UTF-8 bytes. Case names become test-name suffixes, so they must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ComPortReceive,
    ::testing::Values(TReceiveCase{"Plain", {">>> "}, ">>> "},
                      TReceiveCase{"NulDiscarded", {std::string("a\0b\0", 4)}, "ab"},
                      TReceiveCase{"OnlyNul", {std::string("\0", 1), "z"}, "z"},
                      TReceiveCase{"SplitTwoByteCharacter", {"caf\xC3", "\xA9!"}, "caf\xC3\xA9!"},
                      TReceiveCase{"SplitThreeByteCharacter", {"\xEC", "\x95", "\x88"}, "\xEC\x95\x88"},
                      TReceiveCase{"SplitFourByteCharacter", {"\xF0\x9F", "\x98\x80"}, "\xF0\x9F\x98\x80"},
                      TReceiveCase{"LoneLeadByteIsLatin1", {"\xEA"}, "\xC3\xAA"},
                      TReceiveCase{"LeadByteThenAscii",
                                   {"\xEA", "A"},
                                   "\xC3\xAA"
                                   "A"},
                      TReceiveCase{"StrayContinuationIsLatin1", {"x\x80y"}, "x\xC2\x80y"},
                      TReceiveCase{"SurrogateBytesAreLatin1", {"\xED\xA0\x80"}, "\xC3\xAD\xC2\xA0\xC2\x80"},
                      TReceiveCase{"InOrderAcrossChunks", {"one ", "two ", "three"}, "one two three"}),
    [](const ::testing::TestParamInfo<TReceiveCase> &AInfo) { return AInfo.param.Name; });

// A busy computer may read the rest of a character long after its first bytes: it is still
// joined to them, never shown as two broken characters.
TEST_F(ComPortOnPty, TheRestOfACharacterThatComesLateIsStillJoined)
{
    Pty.Send("\xEC\xA4");
    // A gap of 300 ms between a character's first two bytes and its last one.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Pty.Send("\x84 ok");
    EXPECT_TRUE(WaitForRead("\xEC\xA4\x84 ok")) << Read;
}

TEST_F(ComPortOnPty, ReadStrNeverCutsACharacter)
{
    std::vector<std::string> Pieces;
    // Replaces the fixture's handler and reads one unit at a time while input remains. ReadStr
    // with a count of 1 must still return the whole two-byte character, so two pieces are
    // expected, not three.
    Port.OnRxChar = [&](TBoardPort *ASender, int) {
        std::string Text;
        while (ASender->InputCount() > 0) {
            ASender->ReadStr(Text, 1);
            Pieces.push_back(Text);
        }
    };
    Pty.Send("a\xC3\xA9");
    // ASSERT stops the test here, so Pieces is never compared while still incomplete.
    ASSERT_TRUE(WaitUntil([&] { return Pieces.size() >= 2; }));
    EXPECT_EQ(Pieces, (std::vector<std::string>{"a", "\xC3\xA9"}));
}

TEST_F(ComPortOnPty, LargeBurstArrivesWhole)
{
    std::string Burst;
    // 400 lines, each with a multi-byte character, large enough to need many reads. The wait
    // allows up to 10 s.
    for (int Line = 0; Line < 400; ++Line)
        Burst += "line " + std::to_string(Line) + " \xEC\x95\x88\r\n";
    Pty.Send(Burst);
    EXPECT_TRUE(WaitUntil([&] { return Read.size() >= Burst.size(); }, 10000));
    EXPECT_EQ(Read, Burst);
}

// While the home thread is busy a flood gathers; it is handed over in slices, with the home
// thread's other work between them.
TEST_F(ComPortOnPty, AFloodIsHandedOverInSlicesWithOtherWorkBetween)
{
    std::vector<int> Counts;
    int SlicesBeforeOtherWork = -1;
    Port.OnRxChar = [&](TBoardPort *ASender, int ACount) {
        // On the first delivery only, queues work on the event loop that records how many slices
        // had been delivered by the time it ran.
        if (Counts.empty())
            QMetaObject::invokeMethod(
                qApp, [&] { SlicesBeforeOtherWork = static_cast<int>(Counts.size()); }, Qt::QueuedConnection);
        Counts.push_back(ACount);
        std::string Text;
        ASender->ReadStr(Text, ACount);
        Read += Text;
    };
    // Sixteen slices' worth, so at least several deliveries are needed.
    const std::string Flood(16 * TComPort::DeliverySlice, 'x');
    Pty.Send(Flood);
    ASSERT_TRUE(WaitUntil([&] { return Read.size() >= Flood.size(); }, 30000)) << Read.size();
    EXPECT_EQ(Read, Flood);
    EXPECT_GT(Counts.size(), 1u);
    EXPECT_LE(*std::max_element(Counts.begin(), Counts.end()), TComPort::DeliverySlice);
    // At least one slice came before the queued work and not all of them did, so other work ran
    // between slices.
    EXPECT_GE(SlicesBeforeOtherWork, 1);
    EXPECT_LT(SlicesBeforeOtherWork, static_cast<int>(Counts.size()));
}

TEST_F(ComPortOnPty, WriteFailsWhenTheBoardSideIsGone)
{
    int ReportedError = 0;
    Port.OnError = [&](TBoardPort *, int AErrors) { ReportedError = AErrors; };
    // Hangs up the board side; the next write must fail.
    Pty.CloseBoardSide();
    try {
        Port.WriteStr("print(1)\n\r");
        FAIL() << "writing to a hung-up line succeeded";
    } catch (const EComPort &E) {
        // Code 2 with EIO marks a failed write, as opposed to code 1 for a failed open.
        EXPECT_EQ(E.Code(), 2);
        EXPECT_EQ(E.PlatformError(), EIO);
    }
    // The error report may come after the exception, so it is waited for.
    EXPECT_TRUE(WaitUntil([&] { return ReportedError != 0; }));
    // Closing after the failure must still leave the port disconnected.
    Port.Close();
    EXPECT_FALSE(Port.Connected());
}

TEST_F(ComPortOnPty, CloseInsideReceptionDoesNotHang)
{
    // Closing from inside the reception handler must return, and the port must end up
    // disconnected.
    Port.OnRxChar = [](TBoardPort *ASender, int) { ASender->Close(); };
    Pty.Send("bye");
    EXPECT_TRUE(WaitUntil([&] { return !Port.Connected(); }));
}

// The writer holds a lock while it writes; the home thread's reception handler needs the same
// lock (as when a board answer makes the receiver queue a line). The board echoes everything.
// Writing must never wait for the home thread, or the three would wait on each other forever.
TEST_F(ComPortOnPty, ReceptionNeedingTheWritersLockDoesNotDeadlock)
{
    // The board side sends every chunk it receives straight back, so each write causes receptions.
    Pty.SetResponder([](const std::string &AChunk) { return AChunk; });
    std::mutex WriterLock;
    std::atomic<int> Handled{0};
    Port.OnRxChar = [&](TBoardPort *ASender, int ACount) {
        std::string Text;
        ASender->ReadStr(Text, ACount);
        // Taken after reading, while the writer holds the same lock around every WriteStr.
        std::lock_guard Lock(WriterLock);
        ++Handled;
    };
    std::atomic<bool> WriterDone{false};
    std::thread Writer([&] {
        const std::string Line = std::string(200, 'x') + "\n\r";
        try {
            // Keep writing until the home thread has handled many echoes in between.
            while (Handled < 50) {
                std::lock_guard Lock(WriterLock);
                Port.WriteStr(Line);
            }
        } catch (const EComPort &) {
            // Closing the port below ends a writer that is stuck.
        }
        WriterDone = true;
    });
    // If the writer has not finished after 60 s, closing the port makes a stuck WriteStr throw, so
    // the join below can return.
    const bool Finished = WaitUntil([&] { return WriterDone.load(); }, 60000);
    if (!Finished)
        Port.Close();
    Writer.join();
    EXPECT_TRUE(Finished);
    // The port must still be open: the writer finished without any error ending it.
    EXPECT_TRUE(Port.Connected());
}

TEST(ComPortList, NamesAreSortedIgnoringCase)
{
    // The pre-filled entry checks that enumeration replaces the list rather than appending to it.
    std::vector<std::string> Ports{"stale"};
    EnumerateSerialPorts(Ports);
    // Neighbours are compared ignoring case, so for example "COM" and "com" may appear in either
    // order.
    for (std::size_t Index = 1; Index < Ports.size(); ++Index)
        EXPECT_LE(::strcasecmp(Ports[Index - 1].c_str(), Ports[Index].c_str()), 0);
    EXPECT_EQ(std::count(Ports.begin(), Ports.end(), "stale"), 0);
}

} // namespace

// A pseudo-terminal has no modem lines: the hard reset says so, and the port goes on working.
TEST_F(ComPortOnPty, HardResetIsRefusedWithoutModemLines)
{
    // False tells the caller the reset was not done, and reception afterwards shows the port was
    // left working.
    EXPECT_FALSE(Port.HardReset());
    Pty.Send("still here");
    EXPECT_TRUE(WaitForRead("still here"));
}
