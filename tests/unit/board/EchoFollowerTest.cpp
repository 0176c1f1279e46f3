/*
 * Tests TEchoFollower, which follows the board's text after a transfer's lines are typed at its
 * prompt. It skips the echoes of those lines and passes what the board prints to the transfer's
 * output handler. It keeps a traceback apart as the transfer's error text and marks the echo ended
 * when the final prompt comes. Begin attaches a transfer and Input feeds text in any cuts; text
 * fed before Begin still counts for the prompt the first line is typed behind. The expected
 * results are checked to be the same wherever the board's text is split.
 */
#include "board/EchoFollower.h"
#include "board/BoardCode.h"
#include "board/TracebackReader.h"
#include "board/Transfer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the board sends back for lines typed at its prompt: each echoed behind the prompt.
std::string EchoOf(const std::vector<std::string> &AEntries)
{
    // Drops each entry's last two characters and writes the rest as the board echoes it: behind
    // the prompt, ending in CR LF.
    std::string Text;
    for (const std::string &Entry : AEntries)
        Text += ">>> " + Entry.substr(0, Entry.size() - 2) + "\r\n";
    return Text;
}

// The program prints lines that look like a prompt echo and a continuation echo, so output cannot
// be told from echo by its look alone.
const std::string Source = "print('>>> x')\nprint('... y')\n";
// The echo of every line RunCode types for Source.
const std::string Framing = EchoOf(TBoardCode::RunCode(Source));
// A traceback header followed by a file line and an exception line, each ending in CR LF.
const std::string Error =
    std::string(TTracebackReader::Header) + "\r\n" + "  File \"<string>\", line 2, in <module>\r\nValueError: bad\r\n";

// A factory makes a fresh transfer for every cut, since a follower's run changes the transfer's
// state.
struct TFollowCase {
    const char *Name;
    std::function<std::shared_ptr<TTransfer>()> Transfer;
    std::string Board;
    std::string Output;
    std::string Error;
    bool Ended;
};

void PrintTo(const TFollowCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class EchoFollower : public ::testing::TestWithParam<TFollowCase>
{};

// The board's text may arrive cut anywhere: whole, or in two pieces cut at every place but
// behind a prompt-like ">>> ", which is the prompt when the board's text so far ends with it.
TEST_P(EchoFollower, TellsTheSameWhereverTheTextIsCut)
{
    const TFollowCase &Case = GetParam();
    // Cut runs up to the full length, so the case where all text comes first and an empty piece
    // follows is also tried.
    for (std::size_t Cut = 0; Cut <= Case.Board.size(); ++Cut) {
        if (Cut < Case.Board.size() && Case.Board.substr(0, Cut).ends_with(">>> "))
            continue;
        // A new transfer and follower for each cut, so nothing seen at one cut carries over to the
        // next.
        const std::shared_ptr<TTransfer> Transfer = Case.Transfer();
        std::string Output;
        Transfer->SetOnOutput([&](const std::string &AText) { Output += AText; });
        TEchoFollower Follower;
        Follower.Begin(Transfer);
        Follower.Input(Case.Board.substr(0, Cut));
        Follower.Input(Case.Board.substr(Cut));
        EXPECT_EQ(Output, Case.Output) << "cut at " << Cut;
        EXPECT_EQ(Transfer->ErrorText(), Case.Error) << "cut at " << Cut;
        EXPECT_EQ(Transfer->EchoEnded(), Case.Ended) << "cut at " << Cut;
    }
}

// Text before the framing echo is not output. A final prompt with no line end sets Ended. Partial
// traceback text is output, not error. With no closing prompt the question is still passed on but
// not Ended. With only the last echo seen, nothing counts. When a framing line fails, its
// traceback is the error, and a marker line printed after the remaining echoes is output.
INSTANTIATE_TEST_SUITE_P(
    Boards, EchoFollower,
    ::testing::Values(TFollowCase{"LinesThatLookLikePromptsAreOutput", [] { return TTransfer::Run(Source); },
                                  "old output\r\n" + Framing + ">>> x\r\n... y\r\n>>>\r\n>>> ",
                                  ">>> x\r\n... y\r\n>>>\r\n", "", true},
                      TFollowCase{"OutputWithoutALineEndBeforeThePrompt", [] { return TTransfer::Run(Source); },
                                  Framing + "a>b>>c>>> ", "a>b>>c", "", true},
                      TFollowCase{"ATracebackIsTheError", [] { return TTransfer::Run(Source); },
                                  Framing + "before\r\n" + Error + ">>> ", "before\r\n", Error, true},
                      TFollowCase{"OutputThatBeginsLikeATracebackIsOutput", [] { return TTransfer::Run(Source); },
                                  Framing + "Traceback (most\r\n>>> ", "Traceback (most\r\n", "", true},
                      TFollowCase{"AQuestionIsToldBeforeItsAnswer", [] { return TTransfer::Run(Source); },
                                  Framing + "name? ", "name? ", "", false},
                      TFollowCase{"NothingBeforeTheLastEcho", [] { return TTransfer::Run(Source); },
                                  ">>> _codes_ = ''\r\n>>> ", "", "", false},
                      TFollowCase{"AFailedLineOfTheFramingIsTheError", [] { return TTransfer::Save("a.py", "x\n"); },
                                  [] {
                                      const std::vector<std::string> Entries = TBoardCode::SaveToFile("a.py", "x\n");
                                      // The first entry's echo, the start marker, the second
                                      // entry's echo followed by the traceback, the remaining
                                      // echoes, and then the end marker and prompt.
                                      return EchoOf({Entries[0]}) + "### System.Start.Upload: a.py\r\n"
                                             + EchoOf({Entries[1]}) + Error
                                             + EchoOf({Entries.begin() + 2, Entries.end()})
                                             + "### System.End.Upload\r\n>>> ";
                                  }(),
                                  "### System.End.Upload\r\n", Error, true}));

// The board prints its prompt before the link types the first line behind it.
TEST(EchoFollowerBegin, ThePromptBeforeTheFirstLineCounts)
{
    const std::shared_ptr<TTransfer> Typed = TTransfer::Typed({"for i in range(2):", "    print(i)", ""});
    std::string Output;
    Typed->SetOnOutput([&](const std::string &AText) { Output += AText; });
    TEchoFollower Follower;
    // The prompt arrives before Begin, and the first typed line's echo must still be matched
    // behind it.
    Follower.Input("old\r\n>>> ");
    Follower.Begin(Typed);
    Follower.Input("for i in range(2):\r\n...     print(i)\r\n");
    // A line end alone is no echo of the empty line: only the one behind the prompt is.
    Follower.Input("\r\n>>> ");
    // The empty line's echo has not come yet, so the prompt after the bare line end does not end
    // the echo.
    EXPECT_FALSE(Typed->EchoEnded());
    // "... " followed by CR LF is the empty line's echo; output follows until the final prompt
    // ends it.
    Follower.Input("... \r\n0\r\n1\r\n>>> ");
    EXPECT_EQ(Output, "0\r\n1\r\n");
    EXPECT_TRUE(Typed->EchoEnded());
}

// A transfer that begins lets go of the one before, which the board will not end any more.
TEST(EchoFollowerBegin, ANewTransferReplacesTheOneBefore)
{
    const std::shared_ptr<TTransfer> First = TTransfer::Run(Source);
    const std::shared_ptr<TTransfer> Second = TTransfer::Run(Source);
    std::string Output;
    First->SetOnOutput([&](const std::string &AText) { Output += "first:" + AText; });
    Second->SetOnOutput([&](const std::string &AText) { Output += "second:" + AText; });
    TEchoFollower Follower;
    Follower.Begin(First);
    Follower.Input(Framing + "one");
    Follower.Begin(Second);
    // The line end after "one" arrives after Begin(Second), so the first transfer never gets it
    // and never ends; only "two" and its line end go to the second.
    Follower.Input("\r\n>>> " + Framing + "two\r\n>>> ");
    EXPECT_EQ(Output, "first:onesecond:two\r\n");
    EXPECT_FALSE(First->EchoEnded());
    EXPECT_TRUE(Second->EchoEnded());
}

} // namespace
