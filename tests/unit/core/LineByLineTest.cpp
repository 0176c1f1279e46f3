/*
 * Tests TLineByLine, which types a program into the board's prompt one statement at a time. The
 * static Statements splits source into statements, each a list of prompt lines; every compound
 * statement ends with an empty line. The fixture stands in for the link: Start queues the first
 * statement as a transfer, and each Follow queues the next only after the last transfer's echo has
 * ended. Progress is reported as (statements done, total).
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/MainWindow/LineByLine.h"
#include "board/Transfer.h"

namespace {

using TStatements = std::vector<std::vector<std::string>>;

// Blank and comment lines are dropped, even inside a block. Text inside strings, brackets and
// backslash continuations is kept as it is. Even a one-line block gets the closing empty line.
TEST(LineByLineTest, StatementsEndTheirBlocksWithTheEmptyLineThePromptNeeds)
{
    const struct {
        const char *Name;
        std::string Source;
        TStatements Statements;
    } Cases[] = {
        {"a line after a block",
         "for i in range(1, 6):\n    print(\"%d x 7 = %d\" % (i, i * 7))\nprint(\"Done!\")\n",
         {{"for i in range(1, 6):", "    print(\"%d x 7 = %d\" % (i, i * 7))", ""}, {"print(\"Done!\")"}}},
        {"blank and comment lines, also inside a block",
         "# title\nimport time\n\ncount = 0\nwhile True:\n    count = count + 1\n\n    # tick\n    print(count)\n",
         {{"import time"}, {"count = 0"}, {"while True:", "    count = count + 1", "    print(count)", ""}}},
        {"clauses of one statement",
         "if x:\n    y = 1\nelif z:\n    y = 2\nelse:\n    y = 3\nprint(y)",
         {{"if x:", "    y = 1", "elif z:", "    y = 2", "else:", "    y = 3", ""}, {"print(y)"}}},
        {"try and its handlers",
         "try:\n    int('a')\nexcept ValueError:\n    print('no')\nfinally:\n    print('end')\n",
         {{"try:", "    int('a')", "except ValueError:", "    print('no')", "finally:", "    print('end')", ""}}},
        {"nested blocks",
         "for i in range(3):\n    if i:\n        print(i)\n    print('a')\nprint('b')",
         {{"for i in range(3):", "    if i:", "        print(i)", "    print('a')", ""}, {"print('b')"}}},
        {"strings, brackets and continued lines are taken whole",
         "text = \"\"\"first\n\n# kept\n    indented\"\"\"\nvalues = [1,\n2]\ntotal = 1 + \\\n2\nsign = '#' # note\n",
         {{"text = \"\"\"first", "", "# kept", "    indented\"\"\""},
          {"values = [1,", "2]"},
          {"total = 1 + \\", "2"},
          {"sign = '#' # note"}}},
        {"a quote inside the other kind of string does not open one",
         "a = \"it's\"\nb = 'say \"hi\"'\nc = 'a\\'b'\nprint(a, b, c)",
         {{"a = \"it's\""}, {"b = 'say \"hi\"'"}, {"c = 'a\\'b'"}, {"print(a, b, c)"}}},
        {"a decorated function and a one-line block",
         "@micropython.native\ndef f():\n    return 1\nif f(): print('yes')\n",
         {{"@micropython.native", "def f():", "    return 1", ""}, {"if f(): print('yes')", ""}}},
        {"tabs become four blanks",
         "for i in x:\n\tif i:\n\t\tprint(i)\n",
         {{"for i in x:", "    if i:", "        print(i)", ""}}},
        {"words that only begin like keywords",
         "format = 1\niffy = 2\nelsewhere = 3\n",
         {{"format = 1"}, {"iffy = 2"}, {"elsewhere = 3"}}},
        {"comments only", "# nothing\n\n   # here\n", {}},
    };
    // SCOPED_TRACE tags each failure with its case name, so one failing case does not hide which
    // one it was.
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(TLineByLine::Statements(Case.Source), Case.Statements);
    }
}

// Records the statements queued and the progress told; the board's end of a statement is
// played by ending its transfer as the link does.
class TTyping : public ::testing::Test
{
protected:
    // Every transfer the queue callback was given, in order; the tests move their states by hand.
    std::vector<std::shared_ptr<TTransfer>> Queued;
    // One (done, total) pair per progress report, in call order.
    std::vector<std::pair<int, int>> Progress;
    // Declared after the two vectors its callbacks fill, so they are built before Lines and
    // outlive it.
    TLineByLine Lines{[this](const std::shared_ptr<TTransfer> &ATransfer) { Queued.push_back(ATransfer); },
                      [this](int ADone, int ATotal) { Progress.emplace_back(ADone, ATotal); }};

    // Puts the echo entries of all queued transfers into one list, cutting the two characters each
    // entry carries after its line.
    std::vector<std::string> Typed() const
    {
        std::vector<std::string> Result;
        for (const std::shared_ptr<TTransfer> &Transfer : Queued)
            for (const std::string &Entry : Transfer->EchoEntries())
                Result.push_back(Entry.substr(0, Entry.size() - 2));
        return Result;
    }

    // Both steps are needed: the test below shows that tsEcho alone lets Follow queue nothing.
    void EndLast()
    {
        Queued.back()->SetState(TTransfer::tsEcho);
        Queued.back()->SetEchoEnded();
    }
};

// Each statement goes in echo framing as the student's own, never through the raw REPL, and
// the next one only once the board is back at its prompt after it: a question asked by input()
// waits, however much the link tells meanwhile.
TEST_F(TTyping, EachStatementWaitsUntilTheLastHasEnded)
{
    // Three statements: the input line, the for block with its closing empty line, and the last
    // print.
    Lines.Start("name = input('Name? ')\nfor c in name:\n    print(c)\nprint('end')\n");
    EXPECT_EQ(Typed(), (std::vector<std::string>{"name = input('Name? ')"}));
    EXPECT_TRUE(Queued.back()->IsTyped());
    // Typed and carrying no programs, so it is sent as the student's own typing.
    EXPECT_TRUE(Queued.back()->Programs().empty());
    EXPECT_EQ(Progress, (std::vector<std::pair<int, int>>{{0, 3}}));

    // Nothing has ended yet, so Follow must not queue the next statement.
    Lines.Follow();
    Queued.back()->SetState(TTransfer::tsEcho);
    Lines.Follow();
    // The echo state alone, as while input() waits, still holds the next statement back.
    EXPECT_EQ(Queued.size(), 1u);
    Queued.back()->SetEchoEnded();
    Lines.Follow();
    // The whole for block goes as one transfer.
    EXPECT_EQ(Typed(), (std::vector<std::string>{"name = input('Name? ')", "for c in name:", "    print(c)", ""}));
    EndLast();
    Lines.Follow();
    EXPECT_EQ(Typed().back(), "print('end')");
    // Still running while the last statement's echo has not ended.
    EXPECT_TRUE(Lines.Running());
    EndLast();
    Lines.Follow();
    EXPECT_FALSE(Lines.Running());
    // One report per statement ended, after the {0, 3} from Start.
    EXPECT_EQ(Progress, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    Lines.Follow();
    // Follow after the end queues nothing more.
    EXPECT_EQ(Queued.size(), 3u);
}

// The board's error ends the typing at once, before the page hears of it.
TEST_F(TTyping, AFailedStatementEndsTheTyping)
{
    // The missing colon makes the board answer with a traceback; the error is added before the
    // echo ends.
    Lines.Start("for i in range(3)\nprint(i)\n");
    Queued.back()->AddError("Traceback (most recent call last):\r\nSyntaxError: invalid syntax\r\n");
    EndLast();
    Lines.Follow();
    EXPECT_EQ(Queued.size(), 1u);
    EXPECT_FALSE(Lines.Running());
}

TEST_F(TTyping, CancelTypesNothingMore)
{
    Lines.Start("a = 1\nb = 2\n");
    EXPECT_EQ(Typed(), (std::vector<std::string>{"a = 1"}));
    // Cancel comes while "a = 1" is still running; ending it must not queue "b = 2".
    Lines.Cancel();
    EndLast();
    Lines.Follow();
    EXPECT_EQ(Typed(), (std::vector<std::string>{"a = 1"}));
    EXPECT_FALSE(Lines.Running());
}

TEST_F(TTyping, AProgramWithoutStatementsEndsAtOnce)
{
    Lines.Start("# only a comment\n");
    EXPECT_TRUE(Queued.empty());
    EXPECT_FALSE(Lines.Running());
    // Even with no statements, Start reports progress once, as zero of zero.
    EXPECT_EQ(Progress, (std::vector<std::pair<int, int>>{{0, 0}}));
}

} // namespace
