/*
 * Checks a filter that removes from the board's output the echoes of lines announced with Expect
 * and passes all other text. Text that could still become an awaited echo, or a prompt before one,
 * is held back. Release gives it out once enough time has passed on the clock the filter is built
 * with. The parameterised test cuts each board text at every position and needs the same result
 * each time.
 */
#include "board/TransferEcho.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The awaited lines go to Expect in order. Shown is what the two Filter calls return together.
struct TEchoCase {
    const char *Name;
    std::vector<std::string> Awaited;
    std::string Board;
    std::string Shown;
    // What waits until the board has been quiet for a moment.
    std::string Held;
};

void PrintTo(const TEchoCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class TransferEcho : public ::testing::TestWithParam<TEchoCase>
{};

// The board's text may arrive cut anywhere: every cut into two chunks shows the same.
TEST_P(TransferEcho, HidesTheAwaitedEchoWhereverTheTextIsCut)
{
    const TEchoCase &Case = GetParam();
    // Cut runs up to and including the size, so an empty first chunk and an empty second chunk are
    // both tried.
    for (std::size_t Cut = 0; Cut <= Case.Board.size(); ++Cut) {
        double Now = 0;
        // The clock lambda reads Now by reference, so raising Now moves the filter's time without
        // real waiting.
        TTransferEcho Echo([&] { return Now; });
        for (const std::string &Line : Case.Awaited)
            Echo.Expect(Line);
        std::string Shown = Echo.Filter(Case.Board.substr(0, Cut));
        Shown += Echo.Filter(Case.Board.substr(Cut));
        EXPECT_EQ(Shown, Case.Shown) << "cut at " << Cut;
        EXPECT_EQ(Echo.Release(false), "") << "cut at " << Cut;
        Now += TTransferEcho::AwaitLimitMs;
        EXPECT_EQ(Echo.Release(false), Case.Held) << "cut at " << Cut;
    }
}

const std::vector<std::string> Program = {"_codes_ = ''", "_codes_ = _codes_ + 'print(\\'보드\\')\\n'",
                                          "exec(_codes_)"};

// In the first case each ">>> " before an echo goes with it, and the final prompt is held.
// "SwallowedLineIsSkipped" shows that a missing echo of "a = 1" does not keep "b = 2" from being
// hidden. "LineLikeTheStartOfAnEchoStays" shows that a longer line that begins like an echo is
// still shown.
INSTANTIATE_TEST_SUITE_P(
    Texts, TransferEcho,
    ::testing::Values(
        TEchoCase{"ProgramFramingGoesOutputStays", Program,
                  "\r\n>>> _codes_ = ''\r\n>>> _codes_ = _codes_ + 'print(\\'보드\\')\\n'\r\n>>> exec(_codes_)\r\n"
                  "보드\r\n>>> ",
                  "\r\n보드\r\n", ">>> "},
        TEchoCase{"TypedLineStays", {}, ">>> print(1)\r\n1\r\n>>> ", ">>> print(1)\r\n1\r\n", ">>> "},
        TEchoCase{"OnlyTheFirstLikeAnAwaitedEchoIsIt",
                  {"exec(_codes_)"},
                  "exec(_codes_)\r\nexec(_codes_)\r\n",
                  "exec(_codes_)\r\n",
                  ""},
        TEchoCase{"LineLikeTheStartOfAnEchoStays", {"x = 1"}, ">>> x = 12\r\n", ">>> x = 12\r\n", ""},
        TEchoCase{"QuestionWithoutLineEndShowsAtOnce", {}, "What is your name? ", "What is your name? ", ""},
        TEchoCase{"LibraryExchangeEchoGoes",
                  {"e:### NextFile", "v:boot.py"},
                  "e:### NextFile\r\n### NextFile\r\nv:boot.py\r\n### VemtoCODE.Version: boot.py=1.0\r\n",
                  "### NextFile\r\n### VemtoCODE.Version: boot.py=1.0\r\n",
                  ""},
        TEchoCase{"SwallowedLineIsSkipped", {"a = 1", "b = 2"}, ">>> b = 2\r\n>>> ", "", ">>> "},
        TEchoCase{"StartOfAnEchoWaits",
                  {"turnoff_pins()"},
                  "KeyboardInterrupt: \r\n>>> turnoff_p",
                  "KeyboardInterrupt: \r\n",
                  ">>> turnoff_p"}),
    [](const ::testing::TestParamInfo<TEchoCase> &AInfo) { return AInfo.param.Name; });

// Held text waits until it has stopped growing for a moment, and longer while a typed line
// still awaits its echo or the link is about to type one; once shown, the rest of an echo
// still goes, and its line end stays.
TEST(TransferEchoHold, HeldTextWaitsUntilItHasStoppedGrowing)
{
    enum TNext { nNothing, nAwaited, nQueued };
    const std::string Line = "import gc; gc.collect()";
    for (const TNext Next : {nNothing, nAwaited, nQueued}) {
        const double Limit = Next == nNothing ? TTransferEcho::HoldLimitMs : TTransferEcho::AwaitLimitMs;
        const bool Queued = Next == nQueued;
        double Now = 0;
        TTransferEcho Echo([&] { return Now; });
        if (Next == nAwaited)
            Echo.Expect(Line);
        // Trace: ">>" is held at 0. "> " arrives at Limit - 1 and restarts the quiet time, so at 2
        // * Limit - 2 only Limit - 1 has passed and Release gives nothing. One ms later Limit has
        // passed and the whole prompt comes out. Release(true) reports a queued line, which also
        // makes the filter wait AwaitLimitMs.
        EXPECT_EQ(Echo.Filter(">>"), "") << Next;
        Now += Limit - 1;
        EXPECT_EQ(Echo.Filter("> "), "") << Next;
        Now += Limit - 1;
        EXPECT_EQ(Echo.Release(Queued), "") << Next;
        Now += 1;
        EXPECT_EQ(Echo.Release(Queued), ">>> ") << Next;
        // In the queued case the line is announced only after the prompt has gone out, and its
        // echo is still hidden.
        if (Queued)
            Echo.Expect(Line);
        EXPECT_EQ(Echo.Filter(Line + "\r\nnext\r\n"), Next == nNothing ? Line + "\r\nnext\r\n" : "\r\nnext\r\n")
            << Next;
    }
}

TEST(TransferEchoHold, ClearedEchoesAreNoLongerAwaited)
{
    TTransferEcho Echo([] { return 0.0; });
    Echo.Expect("x = 1");
    Echo.Clear();
    EXPECT_EQ(Echo.Filter("x = 1\r\n"), "x = 1\r\n");
}

} // namespace
