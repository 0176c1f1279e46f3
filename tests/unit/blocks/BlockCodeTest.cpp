/*
 * Checks the program text that a TBlockTree canvas generates from its blocks, and how a JSON
 * definition's Codes become a block's code lines. Only the first setup block in the screen's loose
 * list produces code: its own lines, then each child's lines, one tab deeper per level of nesting
 * and joined by CRLF. An empty loop or branch gets "pass", and blocks outside the setup produce
 * nothing.
 */
#include <gtest/gtest.h>

#include <functional>

#include "BlockTree.h"
#include "blocks/BlockIfElse.h"
#include "core/JsonData.h"

namespace {

// Block type numbers in the form that the tree's Make takes them.
enum { tSetup = 0, tExecute = 1, tIf = 2, tIfElse = 3, tWhile = 4 };

// One table row: Build puts blocks on a fresh tree, and Code is the exact text expected from the
// canvas.
struct TCodeCase {
    const char *Name;
    // Builds the blocks on the screen.
    std::function<void(TBlockTree &)> Build;
    std::string Code;
};

// A reference dynamic_cast throws std::bad_cast if the block is not an if-else; the two helpers
// return its branches as containers for Put.
TBlockBase &IfBranch(TBlockBase *AIfElse)
{
    return dynamic_cast<TBlockIfElse &>(*AIfElse).If();
}

TBlockBase &ElseBranch(TBlockBase *AIfElse)
{
    return dynamic_cast<TBlockIfElse &>(*AIfElse).Else();
}

// The first case traces every rule at once: the setup's lines A and B, the loop W with E one tab
// in, then C, whose empty If branch gets pass, and finally else: with F.
const TCodeCase CCodeCases[] = {
    {"setup holding a loop and an if-else with an empty branch",
     [](TBlockTree &T) {
         TBlockBase *Setup = T.Loose(T.Make(tSetup, {"A", "B"}), 5, 5);
         TBlockBase *Loop = T.Put(*Setup, T.Make(tWhile, {"W"}));
         T.Put(*Loop, T.Make(tExecute, {"E"}));
         TBlockBase *Choice = T.Put(*Setup, T.Make(tIfElse, {"C"}));
         T.Put(ElseBranch(Choice), T.Make(tExecute, {"F"}));
     },
     "A\r\nB\r\nW\r\n\tE\r\nC\r\n\tpass\r\nelse:\r\n\tF"},
    {"empty loop gets a pass one level deeper",
     [](TBlockTree &T) { T.Put(*T.Loose(T.Make(tSetup, {"S"}), 5, 5), T.Make(tWhile, {"while True:"})); },
     "S\r\nwhile True:\r\n\tpass"},
    {"if-else with both branches empty",
     [](TBlockTree &T) { T.Put(*T.Loose(T.Make(tSetup, {}), 5, 5), T.Make(tIfElse, {"if x:"})); },
     "if x:\r\n\tpass\r\nelse:\r\n\tpass"},
    {"setup without children is its own lines", [](TBlockTree &T) { T.Loose(T.Make(tSetup, {"import time"}), 5, 5); },
     "import time"},
    {"setup without lines or children is empty", [](TBlockTree &T) { T.Loose(T.Make(tSetup, {}), 5, 5); }, ""},
    {"no setup block gives no program",
     [](TBlockTree &T) {
         T.Loose(T.Make(tExecute, {"print(1)"}), 5, 5);
         T.Put(*T.Loose(T.Make(tWhile, {"while True:"}), 5, 100), T.Make(tExecute, {"x = 1"}));
     },
     ""},
    {"of two setups the first on the screen counts",
     [](TBlockTree &T) {
         // The setup added first comes first in the loose list, so only its code counts.
         T.Loose(T.Make(tSetup, {"first"}), 5, 5);
         T.Loose(T.Make(tSetup, {"second"}), 5, 200);
     },
     "first"},
    {"blocks outside the setup block generate nothing",
     [](TBlockTree &T) {
         T.Loose(T.Make(tExecute, {"lost()"}), 5, 300);
         T.Put(*T.Loose(T.Make(tSetup, {"S"}), 5, 5), T.Make(tExecute, {"kept()"}));
     },
     "S\r\nkept()"},
    {"leading empty lines at the top level vanish",
     [](TBlockTree &T) {
         // Empty lines before the first code line are dropped at the top level.
         T.Put(*T.Loose(T.Make(tSetup, {"", "", "A"}), 5, 5), T.Make(tExecute, {"B"}));
     },
     "A\r\nB"},
    {"a child without code still takes a line break",
     [](TBlockTree &T) {
         TBlockBase *Setup = T.Loose(T.Make(tSetup, {"S"}), 5, 5);
         // A child without lines still ends with CRLF, which leaves an empty line between S and X.
         T.Put(*Setup, T.Make(tExecute, {}));
         T.Put(*Setup, T.Make(tExecute, {"X"}));
     },
     "S\r\n\r\nX"},
    {"nesting adds one TAB per level",
     [](TBlockTree &T) {
         TBlockBase *Setup = T.Loose(T.Make(tSetup, {}), 5, 5);
         TBlockBase *Loop = T.Put(*Setup, T.Make(tWhile, {"while True:"}));
         TBlockBase *Test = T.Put(*Loop, T.Make(tIf, {"if a:"}));
         T.Put(*Test, T.Make(tExecute, {"b()", "c()"}));
         TBlockBase *Choice = T.Put(*Loop, T.Make(tIfElse, {"if d:"}));
         T.Put(IfBranch(Choice), T.Make(tExecute, {"e()"}));
     },
     "while True:\r\n\tif a:\r\n\t\tb()\r\n\t\tc()\r\n\tif d:\r\n\t\te()\r\n\telse:\r\n\t\tpass"},
    {"quotes, backslashes and Korean pass unchanged",
     [](TBlockTree &T) { T.Put(*T.Loose(T.Make(tSetup, {}), 5, 5), T.Make(tExecute, {"print(\"안녕 \\\\ 'x'\")"})); },
     "print(\"안녕 \\\\ 'x'\")"},
};

TEST(BlockCode, GeneratesTheProgramOfTheSetupBlock)
{
    // Each case gets a fresh tree, so blocks from one case never reach the next.
    for (const TCodeCase &Case : CCodeCases) {
        SCOPED_TRACE(Case.Name);
        TBlockTree Tree;
        Case.Build(Tree);
        EXPECT_EQ(Tree.Canvas().Code(), Case.Code);
    }
}

TEST(BlockCode, ABlockMovedOnTheCanvasGoesToTheEndOfTheList)
{
    TBlockTree Tree;
    TBlockBase *First = Tree.Loose(Tree.Make(tSetup, {"first"}), 5, 5);
    Tree.Loose(Tree.Make(tSetup, {"second"}), 5, 200);
    ASSERT_EQ(Tree.Canvas().Code(), "first");
    // Dragging First 400 pixels to the right moves it to the end of the loose list, so the second
    // setup now generates the code.
    Tree.Drag({First->X() + 100, First->Y() + 10}, {First->X() + 500, First->Y() + 10});
    EXPECT_EQ(Tree.Canvas().Code(), "second");
}

TEST(BlockCode, DefinitionLineBreaksSplitTheCode)
{
    const struct {
        const char *Name;
        const char *Record;
        std::vector<std::string> Lines;
    } Cases[] = {
        {"escaped line feed", R"j({"Type":1,"Codes":"a = 1\nb = 2"})j", {"a = 1", "b = 2"}},
        {"backslash and n", R"j({"Type":1,"Codes":"a = 1\\nb = 2"})j", {"a = 1", "b = 2"}},
        {"final line break adds no line", R"j({"Type":1,"Codes":"a = 1\n"})j", {"a = 1"}},
        {"empty codes give no lines", R"j({"Type":1,"Codes":""})j", {}},
        {"quote and backslash kept", R"j({"Type":1,"Codes":"print(\"a\\tb\")"})j", {"print(\"a\\tb\")"}},
    };
    // Both a JSON-escaped line feed and a literal backslash followed by n split lines, a trailing
    // break adds no empty line, and a backslash followed by t inside quotes is kept as two
    // characters.
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TBlockTree Tree;
        const auto Block = Tree.Canvas().CreateBlock(TJsonData(Case.Record));
        // Stops a case whose record gives no block before Code is read.
        ASSERT_TRUE(Block);
        EXPECT_EQ(Block->Code(), Case.Lines);
    }
}

} // namespace
