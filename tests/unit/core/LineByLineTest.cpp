#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/MainWindow/LineByLine.h"

namespace {

using TStatements = std::vector<std::vector<std::string>>;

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
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(TLineByLine::Statements(Case.Source), Case.Statements);
    }
}

// Records what would be typed and the progress told.
class TTyping : public ::testing::Test
{
protected:
    std::vector<std::string> Typed;
    std::vector<std::pair<int, int>> Progress;
    TLineByLine Lines{[this](const std::string &ALine) { Typed.push_back(ALine); },
                      [this](int ADone, int ATotal) { Progress.emplace_back(ADone, ATotal); }};
};

TEST_F(TTyping, EachStatementWaitsForThePromptAfterItsEcho)
{
    Lines.Start("name = input('Name? ')\nfor c in name:\n    print(c)\nprint('end')\n", 1);
    EXPECT_TRUE(Typed.empty());
    EXPECT_EQ(Progress, (std::vector<std::pair<int, int>>{{0, 3}}));

    Lines.Output("\r\n>>> ");
    EXPECT_EQ(Typed, (std::vector<std::string>{"name = input('Name? ')"}));
    // While input() waits, answers go to the board and no prompt comes: nothing more is typed.
    Lines.Output("name = input('Name? ')\r\nName? ");
    Lines.Output("Mi\r\n");
    EXPECT_EQ(Typed.size(), 1u);
    Lines.Output(">>> ");
    EXPECT_EQ(Typed.size(), 4u);
    EXPECT_EQ(Typed.back(), "");
    // A prompt may come in pieces.
    Lines.Output("for c in name:\r\n...     print(c)\r\n...     \r\nM\r\ni\r\n>>");
    EXPECT_EQ(Typed.size(), 4u);
    Lines.Output("> ");
    EXPECT_EQ(Typed.back(), "print('end')");
    EXPECT_TRUE(Lines.Running());
    Lines.Output("print('end')\r\nend\r\n>>> ");
    EXPECT_FALSE(Lines.Running());
    EXPECT_EQ(Progress, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    Lines.Output(">>> ");
    EXPECT_EQ(Typed.size(), 5u);
}

// A stop and the clean-up after it each bring a prompt, which may still be on its way when the
// first statement goes: only a prompt after the statement's echo says that it has finished.
TEST_F(TTyping, PromptsOwedToEarlierLinesDoNotCount)
{
    Lines.Start("name = input('Name? ')\nprint('Hi', name)\n", 1);
    Lines.Output("import gc; gc.collect()\r\n>>> ");
    EXPECT_EQ(Typed, (std::vector<std::string>{"name = input('Name? ')"}));
    Lines.Output("\r\n>>> ");
    Lines.Output("name = input('Na");
    Lines.Output("me? ')\r\nName? ");
    EXPECT_EQ(Typed.size(), 1u);
    Lines.Output("Mi\r\n>>> ");
    EXPECT_EQ(Typed, (std::vector<std::string>{"name = input('Name? ')", "print('Hi', name)"}));
}

TEST_F(TTyping, CancelTypesNothingMore)
{
    Lines.Start("a = 1\nb = 2\n", 0);
    EXPECT_EQ(Typed, (std::vector<std::string>{"a = 1"}));
    Lines.Cancel();
    Lines.Output("a = 1\r\n>>> ");
    EXPECT_EQ(Typed, (std::vector<std::string>{"a = 1"}));
    EXPECT_FALSE(Lines.Running());
}

TEST_F(TTyping, AProgramWithoutStatementsEndsAtItsFirstPrompt)
{
    Lines.Start("# only a comment\n", 1);
    Lines.Output(">>> ");
    EXPECT_TRUE(Typed.empty());
    EXPECT_FALSE(Lines.Running());
    EXPECT_EQ(Progress, (std::vector<std::pair<int, int>>{{0, 0}}));
}

} // namespace
