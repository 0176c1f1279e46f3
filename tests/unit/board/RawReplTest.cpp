#include "board/RawRepl.h"

#include "board/Transfer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The raw REPL of a v1.9.4 board, answering each write at once: its greeting for Ctrl-A and for
// a raw-paste request (which it does not know), and "OK", the program's output and the two ends
// for Ctrl-D. The link's probe for an inflater gets AInflater's name printed.
class TScriptedBoard
{
public:
    TScriptedBoard(TRawRepl &ARepl, std::string AInflater) : FRepl(ARepl), FInflater(std::move(AInflater)) {}

    bool Write(const std::string &AData)
    {
        for (const char Char : AData) {
            if (Char == '\x01'
                && FProgram
                       == "\x05"
                          "A") {
                FProgram.clear();
                FShown += FRepl.Input(Greeting);
            } else if (Char == '\x01') {
                ++Entered;
                FShown += FRepl.Input(Greeting);
            } else if (Char == '\x04') {
                Programs.push_back(FProgram);
                const bool Probe = FProgram.starts_with("for _vemto_m in");
                const bool Asked = !Question.empty() && FProgram == Question;
                FProgram.clear();
                if (Asked)
                    FShown += FRepl.Input("OK" + Reply);
                else
                    FShown += FRepl.Input("OK" + (Probe && !FInflater.empty() ? FInflater + "\r\n" : std::string())
                                          + "\x04\x04>");
            } else {
                FProgram += Char;
            }
        }
        return true;
    }

    // What reached the terminal.
    const std::string &Shown() const { return FShown; }

    std::vector<std::string> Programs;
    // How often the raw REPL was entered.
    int Entered = 0;
    // A program the board answers with Reply: its output, its error and the ends between.
    std::string Question;
    std::string Reply;

private:
    static constexpr const char *Greeting = "raw REPL; CTRL-B to exit\r\n>";
    TRawRepl &FRepl;
    std::string FInflater;
    std::string FProgram;
    std::string FShown;
};

// The board's inflater is asked for once per connection, before the first save; its answer is
// the link's own and reaches neither the terminal nor the transfer, and the save's programs
// inflate with what the board has, or go as they are on a board that has nothing.
TEST(RawReplInflater, IsAskedOnceAndShapesTheSavePrograms)
{
    std::string Text;
    while (Text.size() < 2000)
        Text += "print('step', " + std::to_string(Text.size()) + ")\n";
    const struct {
        const char *Name;
        std::string Answer;
        std::string Define;
    } Cases[] = {
        {"Uzlib", "uzlib", "from uzlib import decompress as _vemto_inflate\n"},
        {"Deflate", "deflate",
         "def _vemto_inflate(d):\n    import deflate, io\n    return deflate.DeflateIO(io.BytesIO(d), "
         "deflate.ZLIB).read()\n"},
        {"Nothing", "", ""},
    };
    for (const auto &Case : Cases) {
        TRawRepl Repl([] {}, [] { return 0.0; });
        TScriptedBoard Board(Repl, Case.Answer);
        std::string Output;
        for (int Save = 0; Save < 2; ++Save) {
            const auto Transfer = TTransfer::Save("a.py", Text);
            Transfer->SetOnOutput([&](const std::string &AText) { Output += AText; });
            ASSERT_EQ(Repl.Send(
                          Transfer, [&](const std::string &AData) { return Board.Write(AData); }, [] { return false; }),
                      TRawRepl::rsRunning)
                << Case.Name;
            const std::string &First = Transfer->Programs().front();
            EXPECT_TRUE(First.starts_with(Case.Define + "def _vemto_end(f, n):\n")) << Case.Name;
            EXPECT_EQ(First.find("_vemto_inflate(b'") != std::string::npos, !Case.Define.empty()) << Case.Name;
        }
        ASSERT_EQ(Board.Programs.size(), 3u) << Case.Name;
        EXPECT_TRUE(Board.Programs[0].starts_with("for _vemto_m in")) << Case.Name;
        EXPECT_FALSE(Board.Programs[2].starts_with("for _vemto_m in")) << Case.Name;
        EXPECT_EQ(Board.Shown(), "") << Case.Name;
        EXPECT_EQ(Output, "") << Case.Name;
    }
}

// Typed text reaches a running program only where it may read it: the last program of a run,
// once its output has rested without a line end or once it has run for a while. Output that
// streams, and every program of a save, keep it back, as the raw REPL would take it for
// program text.
TEST(RawReplTypedText, GoesOnlyToARunThatAsks)
{
    const struct {
        const char *Name;
        bool Save;
        std::string Output;
        double Rest;
        bool Held;
    } Cases[] = {
        {"RunAsks", false, "Name? ", TRawRepl::AskQuiet, false},
        {"RunStreams", false, "### System.Start.Up", 5, true},
        {"RunEndsItsLine", false, "tick\r\n", TRawRepl::AskQuiet, true},
        {"RunLong", false, "tick\r\n", TRawRepl::TypedTextHold, false},
        {"SaveAsks", true, "Name? ", TRawRepl::AskQuiet, true},
        {"SaveLong", true, "### System.Start.Up", TRawRepl::TypedTextHold, true},
    };
    for (const auto &Case : Cases) {
        double Now = 0;
        TRawRepl Repl([] {}, [&] { return Now; });
        std::string Program;
        // The board greets, and ends every program but the student's and the save's, which it
        // starts and leaves running.
        const auto Write = [&](const std::string &AData) {
            for (const char Char : AData) {
                if (Char == '\x01') {
                    Program.clear();
                    Repl.Input("raw REPL; CTRL-B to exit\r\n>");
                } else if (Char == '\x04') {
                    const bool Runs = Program.find("Name? ") != std::string::npos
                                      || Program.find("_vemto_save(") != std::string::npos;
                    Repl.Input(Runs ? "OK" : "OK\x04\x04>");
                    Program.clear();
                } else {
                    Program += Char;
                }
            }
            return true;
        };
        const auto Transfer = Case.Save ? TTransfer::Save("a.py", "a = 1\n") : TTransfer::Run("print(input('Name? '))");
        ASSERT_EQ(Repl.Send(Transfer, Write, [] { return false; }), TRawRepl::rsRunning) << Case.Name;
        ASSERT_EQ(Repl.Phase(), TRawRepl::rpOutput) << Case.Name;
        Repl.Input(Case.Output);
        EXPECT_TRUE(Repl.HoldsTypedText()) << Case.Name;
        Now += Case.Rest;
        EXPECT_EQ(Repl.HoldsTypedText(), Case.Held) << Case.Name;
    }
}

// A transfer's question runs in the same visit as the saves its answer calls for, after the
// link's own question for the inflater; its output is the link's own. An answer that calls for
// nothing ends the visit after the question, and a question that fails ends it with its error
// shown and nothing saved.
TEST(RawReplQuestion, TheAnswerChoosesWhatIsSavedInTheSameVisit)
{
    const std::string Question = "print(which())\n";
    const struct {
        const char *Name;
        std::string Reply;
        std::size_t Programs;
        int Leaves;
        std::string Shown;
    } Cases[] = {
        {"Saves", "a.py\r\n\x04\x04>", 3, 1, ""},
        {"SavesNothing", "\r\n\x04\x04>", 2, 1, ""},
        {"Fails", "\x04Traceback (most recent call last):\r\nMemoryError:\r\n\x04>", 2, 1,
         "Traceback (most recent call last):\r\nMemoryError:\r\n"},
    };
    for (const auto &Case : Cases) {
        int Leaves = 0;
        TRawRepl Repl([&] { ++Leaves; }, [] { return 0.0; });
        TScriptedBoard Board(Repl, "uzlib");
        Board.Question = Question;
        Board.Reply = Case.Reply;
        std::string Answered = "(not asked)";
        const auto Transfer = TTransfer::Ask(Question, [&](const std::string &AOutput) {
            Answered = AOutput;
            return AOutput.starts_with("a.py") ? TTransfer::TFiles{{"a.py", "a = 1\n"}} : TTransfer::TFiles{};
        });
        std::string Output;
        Transfer->SetOnOutput([&](const std::string &AText) { Output += AText; });
        ASSERT_EQ(Repl.Send(
                      Transfer, [&](const std::string &AData) { return Board.Write(AData); }, [] { return false; }),
                  TRawRepl::rsRunning)
            << Case.Name;
        EXPECT_EQ(Board.Entered, 1) << Case.Name;
        ASSERT_EQ(Board.Programs.size(), Case.Programs) << Case.Name;
        EXPECT_TRUE(Board.Programs[0].starts_with("for _vemto_m in")) << Case.Name;
        EXPECT_EQ(Board.Programs[1], Question) << Case.Name;
        if (Case.Programs > 2) {
            EXPECT_TRUE(Board.Programs[2].starts_with("from uzlib import decompress as _vemto_inflate\n")) << Case.Name;
            EXPECT_NE(Board.Programs[2].find("_vemto_save('a.py', _vemto_d)"), std::string::npos) << Case.Name;
        }
        EXPECT_EQ(Answered, Case.Shown.empty() ? Case.Reply.substr(0, Case.Reply.find('\x04')) : "(not asked)")
            << Case.Name;
        EXPECT_EQ(Leaves, Case.Leaves) << Case.Name;
        EXPECT_EQ(Board.Shown(), Case.Shown) << Case.Name;
        EXPECT_EQ(Transfer->ErrorText(), Case.Shown) << Case.Name;
        EXPECT_EQ(Output, "") << Case.Name;
    }
}

// After Ctrl-B the board's banner goes unshown up to its normal prompt; a board that shows no
// prompt has its text shown once the wait is over, by the next text it sends or by the poll.
// Typed text waits until the board is back at its normal prompt.
TEST(RawReplLeaving, TheBannerGoesAndTextWithoutAPromptIsShownAfterTheWait)
{
    const struct {
        const char *Name;
        std::string Board;
        std::string ShownAtOnce;
        // What the board sends once the wait is over, and what is then shown.
        std::string Later;
        std::string ShownLater;
        std::string Released;
    } Cases[] = {
        {"Banner", "\r\nMicroPython v1.9.4 on 2018-05-11; ESP32 module with ESP32\r\nType \"help()\"\r\n>>> ", ">>> ",
         "x", "x", ""},
        {"LateGreetingAndBanner", "raw REPL; CTRL-B to exit\r\n>\r\nMicroPython v1.9.4\r\n>>> ", ">>> ", "", "", ""},
        {"NoPromptThenMoreText", "echo\r\n", "", "more", "echo\r\nmore", ""},
        {"NoPromptThenThePoll", "echo\r\n", "", "", "", "echo\r\n"},
    };
    for (const auto &Case : Cases) {
        double Now = 0;
        TRawRepl Repl([] {}, [&] { return Now; });
        Repl.Leaving();
        EXPECT_TRUE(Repl.HoldsTypedText()) << Case.Name;
        EXPECT_EQ(Repl.Input(Case.Board), Case.ShownAtOnce) << Case.Name;
        Now += TRawRepl::LeaveTimeOut;
        if (!Case.Later.empty()) {
            EXPECT_EQ(Repl.Input(Case.Later), Case.ShownLater) << Case.Name;
        }
        EXPECT_EQ(Repl.Release(), Case.Released) << Case.Name;
        EXPECT_EQ(Repl.Phase(), TRawRepl::rpFriendly) << Case.Name;
        EXPECT_FALSE(Repl.HoldsTypedText()) << Case.Name;
    }
}

} // namespace

// A compressed save that fails is sent again uncompressed only when inflating failed; a name
// the board refuses or a full flash is the board's error as it stands.
TEST(RawReplInflater, IsBlamedOnlyForErrorsOfInflating)
{
    const std::string Program = "def _vemto_save(n, d):\n f = open(n, 'wb')\n"
                                "_vemto_d = _vemto_inflate(b'x')\n_vemto_save('a.py', _vemto_d)\n";
    const struct {
        const char *Name;
        std::string Error;
        bool Blamed;
    } Cases[] = {
        {"inflating line",
         "Traceback (most recent call last):\r\n  File \"<stdin>\", line 3, in <module>\r\nOSError: [Errno 22] "
         "EINVAL\r\n",
         true},
        {"inflater's helper",
         "Traceback (most recent call last):\r\n  File \"<stdin>\", line 3, in <module>\r\n"
         "  File \"<stdin>\", line 9, in _vemto_inflate\r\nValueError: bad data\r\n",
         true},
        {"no frame", "MemoryError: \r\n", true},
        {"refused name",
         "Traceback (most recent call last):\r\n  File \"<stdin>\", line 4, in <module>\r\n"
         "  File \"<stdin>\", line 2, in _vemto_save\r\nOSError: [Errno 22] EINVAL\r\n",
         false},
        {"writing line",
         "Traceback (most recent call last):\r\n  File \"<stdin>\", line 4, in <module>\r\nOSError: 28\r\n", false},
        {"past the end",
         "Traceback (most recent call last):\r\n  File \"<stdin>\", line 40, in <module>\r\nOSError: 28\r\n", false},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(TRawRepl::InflaterToBlame(Case.Error, Program), Case.Blamed) << Case.Name;
}
