/*
 * Tests the debug channel. Each line is the prefix followed by the message, and lines written from
 * several threads stay whole and keep each thread's order. Each line reaches standard error ending
 * in a line feed. A removed listener sees nothing more and a throwing one does not stop the
 * others, while a listener may flush and log from inside the channel. Lines pushed before a normal
 * exit are all written. In-process tests read lines through TDebugCapture or a listener, while the
 * standard-error and exit tests run a child playing a role from ChildRoles.
 */
#include "support/DebugTools.h"
#include "ChildRoles.h"
#include "common/ChildProcess.h"
#include "common/DebugCapture.h"
#include "common/ThreadNames.h"
#include "support/SimpleThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A case name, the call that emits the line, and the one line the capture must hold afterwards.
struct TLineCase {
    const char *Name;
    std::function<void()> Push;
    std::string Line;
};

// Prints only the case name in test output, since the lambda inside cannot be printed.
void PrintTo(const TLineCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// The default prefix ends in a space, so an empty message still gives "[Zuna] "; an empty prefix
// argument gives no prefix, and an inner CR LF stays inside a single captured line.
const TLineCase LineCases[] = {
    {"DefaultPrefix", [] { DebugOutput("TSerial.Open - COM3"); }, "[Zuna] TSerial.Open - COM3"},
    {"OwnPrefix", [] { DebugOutput("text", "[Page] "); }, "[Page] text"},
    {"NoPrefix", [] { DebugOutput("bare", ""); }, "bare"},
    {"EmptyMessage", [] { DebugOutput(""); }, "[Zuna] "},
    {"InnerLineBreaksKept", [] { DebugOutput("a\r\n    - b"); }, "[Zuna] a\r\n    - b"},
};

class DebugLine : public ::testing::TestWithParam<TLineCase>
{};

TEST_P(DebugLine, IsThePrefixFollowedByTheMessage)
{
    TDebugCapture Capture;
    GetParam().Push();
    EXPECT_EQ(Capture.Lines(), std::vector<std::string>{GetParam().Line});
}

INSTANTIATE_TEST_SUITE_P(Lines, DebugLine, ::testing::ValuesIn(LineCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// Four writers write 500 lines each.
TEST(DebugOutputOrder, LinesFromSeveralThreadsStayWholeAndInEachThreadsOrder)
{
    constexpr int Threads = 4;
    constexpr int LinesPerThread = 500;
    TDebugCapture Capture;
    {
        std::vector<std::unique_ptr<TSimpleThread>> Writers;
        for (int Writer = 0; Writer < Threads; ++Writer)
            Writers.push_back(std::make_unique<TSimpleThread>("Writer", [Writer](TSimpleThread *) {
                for (int Index = 0; Index < LinesPerThread; ++Index)
                    DebugOutput("writer " + std::to_string(Writer) + " line " + std::to_string(Index));
            }));
    }
    std::vector<int> Next(Threads, 0);
    for (const std::string &Line : Capture.Lines()) {
        int Writer = -1;
        int Index = -1;
        // Both numbers must parse, and formatting them back must rebuild the line exactly, so a
        // line cut short or joined to another fails.
        ASSERT_EQ(std::sscanf(Line.c_str(), "[Zuna] writer %d line %d", &Writer, &Index), 2) << Line;
        ASSERT_EQ(Line, "[Zuna] writer " + std::to_string(Writer) + " line " + std::to_string(Index));
        // Next holds, per writer, the index its next line must carry.
        EXPECT_EQ(Index, Next[Writer]) << "writer " << Writer;
        Next[Writer] = Index + 1;
    }
    // Every writer's next expected index ends at 500, so all its lines arrived.
    EXPECT_EQ(Next, std::vector<int>(Threads, LinesPerThread));
}

// A process of its own, whose standard error is a file, writes the lines.
TEST(DebugStandardError, EachLineIsWrittenWithALineFeedInOrder)
{
    TChildProcess Child(ChildEnvironment("log-lines"));
    ASSERT_TRUE(Child.Started());
    EXPECT_EQ(Child.Wait(), 0);
    // The second line was written with an empty prefix, so it alone has none.
    EXPECT_EQ(Child.Errors(), "[Zuna] first\nsecond\n[Zuna] k\xc3\xb6rean \xea\xb0\x80\n");
}

TEST(DebugListeners, RemovedListenerSeesNothingMoreAndAFailingOneHarmsNoOther)
{
    std::vector<std::string> Kept;
    std::vector<std::string> Removed;
    // The failing listener is added first and throws on every line, yet the two added after it
    // must still receive each line.
    const int Failing = AddDebugListener([](const std::string &) { throw std::runtime_error("listener"); });
    const int KeptId = AddDebugListener([&](const std::string &ALine) { Kept.push_back(ALine); });
    const int RemovedId = AddDebugListener([&](const std::string &ALine) { Removed.push_back(ALine); });
    DebugOutput("both");
    // Each flush comes before a removal, so the line is delivered before the listener is dropped.
    FlushDebugOutput();
    RemoveDebugListener(RemovedId);
    DebugOutput("kept only");
    FlushDebugOutput();
    RemoveDebugListener(KeptId);
    RemoveDebugListener(Failing);
    EXPECT_EQ(Kept, (std::vector<std::string>{"[Zuna] both", "[Zuna] kept only"}));
    EXPECT_EQ(Removed, std::vector<std::string>{"[Zuna] both"});
}

// The listener flushes and logs from inside its own call; the test would hang if either waited on
// the delivery that is running it.
TEST(DebugListeners, MayFlushAndLogWithoutBlockingTheChannel)
{
    TDebugCapture Capture;
    std::atomic<bool> Flushed{false};
    const int Id = AddDebugListener([&](const std::string &ALine) {
        if (ALine != "[Zuna] ask")
            return;
        FlushDebugOutput();
        Flushed = true;
        DebugOutput("answer");
    });
    DebugOutput("ask");
    FlushDebugOutput();
    // The second flush is there because "answer" is pushed while "ask" is being delivered.
    FlushDebugOutput();
    RemoveDebugListener(Id);
    EXPECT_TRUE(Flushed);
    EXPECT_EQ(Capture.Lines(), (std::vector<std::string>{"[Zuna] ask", "[Zuna] answer"}));
}

TEST(DebugThread, IsNamedDebugTools)
{
    // A line is written and flushed first, so the channel has been used before the thread names
    // are read.
    DebugOutput("wake the channel");
    FlushDebugOutput();
    const std::vector<std::string> Names = ThreadNames();
    EXPECT_NE(std::find(Names.begin(), Names.end(), "DebugTools"), Names.end());
}

TEST(DebugExit, LinesPushedBeforeANormalExitAreAllWritten)
{
    // The child writes 3000 numbered lines and exits normally; other lines in its standard error
    // are skipped, and the numbered ones must run from 0 to 2999 in order with none missing.
    constexpr int Lines = 3000;
    TChildProcess Child(ChildEnvironment("log-then-exit", std::string(), Lines));
    ASSERT_TRUE(Child.Started());
    EXPECT_EQ(Child.Wait(), 0);
    std::istringstream Output(Child.Errors());
    int Next = 0;
    for (std::string Line; std::getline(Output, Line);) {
        if (Line.rfind("[Zuna] exit line ", 0) != 0)
            continue;
        EXPECT_EQ(Line, "[Zuna] exit line " + std::to_string(Next));
        ++Next;
    }
    EXPECT_EQ(Next, Lines);
}

} // namespace
