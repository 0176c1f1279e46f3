/*
 * Checks how block definition text becomes blocks on a canvas. It covers JsonObjectsToStringList
 * cutting text into single objects, TBlockScreen::LoadFromFile and LoadFromText filling the
 * screen, and the layout and values of the blocks that arrive. Each test builds its own
 * TBlockTree, so screens share no state. Files are written into a QTemporaryDir through WriteFile,
 * and the case tables run under SCOPED_TRACE so a failure names its case.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <map>

#include "BlockProgramFolder.h"
#include "BlockTree.h"
#include "blocks/BlockIfElse.h"
#include "blocks/JsonUtils.h"
#include "core/JsonData.h"

namespace {

TEST(BlockFile, SplitterCutsTheTextIntoObjects)
{
    // Objects is what the splitter must append for each text. The cases show that it ends an
    // object at the first closing brace outside a string, not at the matching one, and that it
    // drops an unfinished tail. They also show that only the \n, \t and \b escapes are turned into
    // characters, with \n becoming CR LF.
    const struct {
        const char *Name;
        std::string Text;
        std::vector<std::string> Objects;
    } Cases[] = {
        {"array of two", R"j([{"a":1},{"b":2}])j", {R"j({"a":1})j", R"j({"b":2})j"}},
        {"line break between", "{\"a\":1}\r\n{\"b\":2}", {R"j({"a":1})j", R"j({"b":2})j"}},
        {"blank between", R"j({"a":1} {"b":2})j", {R"j({"a":1})j", R"j({"b":2})j"}},
        {"back to back", R"j({"a":1}{"b":2})j", {R"j({"a":1})j", R"j({"b":2})j"}},
        {"closing brace is the last character", R"j({"a":1})j", {R"j({"a":1})j"}},
        {"braces inside a string", R"j({"a":"}{"})j", {R"j({"a":"}{"})j"}},
        {"nested object ends at its first closing brace", R"j({"a":{"b":1}})j", {R"j({"a":{"b":1})j"}},
        {"cut off inside an object", R"j([{"a":1},{"b":)j", {R"j({"a":1})j"}},
        {"cut off inside a string", R"j({"a":"x)j", {}},
        {"nothing but text", "no objects here", {}},
        {"empty", "", {}},
        {"line feed, TAB and backspace escapes become characters",
         R"j({"c":"a\nb\tc\bd"})j",
         {"{\"c\":\"a\r\nb\tc\bd\"}"}},
        {"other escapes are kept", R"j({"c":"q\" s\\ u\u00e9 /\/ r\r"})j", {R"j({"c":"q\" s\\ u\u00e9 /\/ r\r"})j"}},
        {"escaped backslash before n stays", R"j({"c":"a\\nb"})j", {R"j({"c":"a\\nb"})j"}},
        {"Korean text", R"j({"Title":"불 켜기"})j", {R"j({"Title":"불 켜기"})j"}},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // The list starts with an entry so the test shows that the splitter appends rather than
        // replaces. It must return true even for empty text and for text without objects.
        std::vector<std::string> List{"kept"};
        EXPECT_TRUE(JsonObjectsToStringList(Case.Text, List));
        std::vector<std::string> Expected{"kept"};
        Expected.insert(Expected.end(), Case.Objects.begin(), Case.Objects.end());
        EXPECT_EQ(List, Expected);
    }
}

// The titles of the loose blocks, counted.
std::map<std::string, int> Titles(TBlockScreen &AScreen)
{
    // A map rather than a list, so the comparison ignores the order the loader chose but still
    // catches a lost or doubled block.
    std::map<std::string, int> Result;
    for (TBlockBase *Block : LooseBlocks(AScreen))
        ++Result[Block->Title()];
    return Result;
}

std::string WriteFile(const QTemporaryDir &ADir, const std::string &AName, const std::string &AText)
{
    const std::string Path = ADir.filePath(QString::fromStdString(AName)).toStdString();
    // Binary mode writes the CR LF breaks byte for byte on every platform.
    std::ofstream(Path, std::ios::binary) << AText;
    return Path;
}

TEST(BlockFile, LoadingKeepsEveryBlockAndShufflesThem)
{
    // A JSON array of 30 objects with Type Index % 5, so "block 7" has Type 2 and Codes "x = 7".
    std::string Text = "[\r\n";
    std::map<std::string, int> Expected;
    for (int Index = 0; Index < 30; ++Index) {
        const std::string Title = "block " + std::to_string(Index);
        Text += (Index ? ",\r\n" : "") + std::string("  {\"Type\": ") + std::to_string(Index % 5) + ", \"Title\": \""
                + Title + "\", \"Codes\": \"x = " + std::to_string(Index) + "\"}";
        ++Expected[Title];
    }
    Text += "\r\n]\r\n";
    QTemporaryDir Dir;
    const std::string File = WriteFile(Dir, "set.json", Text);

    TBlockTree Tree;
    std::vector<std::string> FirstOrder;
    bool Shuffled = false;
    // Five loads of one file into the same tree. Each must leave exactly the 30 blocks, not 60 or
    // more, so a load replaces the screen. At least one order must differ from the first.
    for (int Load = 0; Load < 5; ++Load) {
        EXPECT_EQ(Tree.Screen().LoadFromFile(File), 30);
        EXPECT_EQ(Titles(Tree.Screen()), Expected);
        std::vector<std::string> Order;
        for (TBlockBase *Block : LooseBlocks(Tree.Screen()))
            Order.push_back(Block->Title());
        if (FirstOrder.empty())
            FirstOrder = Order;
        Shuffled = Shuffled || Order != FirstOrder;
    }
    EXPECT_TRUE(Shuffled);
    for (TBlockBase *Block : LooseBlocks(Tree.Screen())) {
        // substr(6) skips "block " to get the index back. For example, "block 12" must carry icon
        // 2 and the code "x = 12".
        const int Index = std::stoi(Block->Title().substr(6));
        EXPECT_EQ(Block->IconIndex(), Index % 5);
        EXPECT_EQ(Block->Code(), std::vector<std::string>{"x = " + std::to_string(Index)});
    }
}

TEST(BlockFile, BlocksAreLaidOutInColumnsWithinReach)
{
    std::string Text;
    for (int Index = 0; Index < 500; ++Index)
        Text += R"j({"Type":)j" + std::to_string(Index % 5) + R"j(,"Title":"b","Codes":"pass"})j";
    TBlockTree Tree;
    ASSERT_EQ(Tree.Screen().LoadFromText(Text), 500);
    const std::vector<TBlockBase *> Blocks = LooseBlocks(Tree.Screen());
    // The first block sits at (5, 5). Each next block goes 10 below the bottom of the one before
    // it.
    EXPECT_EQ(std::make_pair(Blocks[0]->X(), Blocks[0]->Y()), std::make_pair(5, 5));
    int Column = 5;
    int Top = 5;
    for (TBlockBase *Block : Blocks) {
        ASSERT_EQ(std::make_pair(Block->X(), Block->Y()), std::make_pair(Column, Top));
        Top += Block->Height() + 10;
        // The check comes after the block is placed, so no block starts at or below 880, which is
        // 1080 less 200. The next column starts 410 further right at top 5.
        if (Top >= 1080 - 200) {
            Column += 410;
            Top = 5;
        }
        EXPECT_LE(Block->Right(), Tree.Canvas().width());
        EXPECT_LE(Block->Bottom(), Tree.Canvas().height());
    }
    // 500 blocks fill several columns, so the canvas must widen past 1920 to keep every block
    // inside it.
    EXPECT_GT(Tree.Canvas().width(), 1920);
}

TEST(BlockFile, BadDefinitionFilesGiveASoundCanvas)
{
    QTemporaryDir Dir;
    // Deep is 5 MiB of '{' and Big is a run of blocks past 10 MiB. Both expect 0 blocks, so the
    // loader refuses them by size before parsing.
    std::string Deep(5 * 1024 * 1024, '{');
    std::string Big;
    while (Big.size() < 10 * 1024 * 1024)
        Big += R"j({"Type":1,"Title":"many","Codes":"print(1)"},)j";
    // The nested case expects one block. This fits the splitter cutting the first object at its
    // innermost closing brace, which leaves that object unbalanced. Types outside 0..4, and types
    // that are not integers, load nothing.
    const struct {
        const char *Name;
        std::string Text;
        int Blocks;
    } Cases[] = {
        {"empty file", "", 0},
        {"only blanks", "  \r\n ", 0},
        {"not UTF-8", "[{\"Type\":1,\"Title\":\"\xff\xfe\xb0\xa1\",\"Codes\":\"\xc7\xd1\"}]", 1},
        {"cut off inside an object", R"j([{"Type":1,"Title":"a"},{"Type":2,"Tit)j", 1},
        {"type outside 0..4", R"j([{"Type":5},{"Type":-1},{"Type":1}])j", 1},
        {"type that is no number", R"j([{"Type":"one"},{"Type":1.5},{"Type":null}])j", 0},
        {"no type", R"j([{"Title":"a"}])j", 0},
        {"object that does not parse", R"j([{"Type":1,}])j", 0},
        {"nested objects", R"j([{"Type":1,"a":{"b":{"c":1}}},{"Type":1}])j", 1},
        {"deeply nested braces, refused by its size", Deep, 0},
        {"ten MiB of blocks, refused by its size", Big, 0},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TBlockTree Tree;
        const std::string File = WriteFile(Dir, "bad.json", Case.Text);
        EXPECT_EQ(Tree.Screen().LoadFromFile(File), Case.Blocks);
        // The count returned must match what the screen really holds.
        EXPECT_EQ(LooseBlocks(Tree.Screen()).size(), static_cast<std::size_t>(Case.Blocks));
    }
}

TEST(BlockFile, AMissingFileGivesAnEmptyCanvas)
{
    TBlockTree Tree;
    // A block is loaded first, so the test shows that a missing file clears the screen instead of
    // keeping the old blocks.
    ASSERT_EQ(Tree.Screen().LoadFromText(R"j({"Type":1})j"), 1);
    EXPECT_EQ(Tree.Screen().LoadFromFile("/nonexistent/folder/blink.json"), 0);
    EXPECT_TRUE(LooseBlocks(Tree.Screen()).empty());
    EXPECT_EQ(Tree.Canvas().Code(), "");
}

TEST(BlockFile, DefinitionValuesReachTheBlocks)
{
    // The Korean program folder is in force while the block is made, and the expected else title
    // depends on it.
    TBlockProgramFolder Program("Korean");
    TBlockTree Tree;
    // The escaped quotes in the title must arrive unescaped. The unknown "Other" key does not stop
    // the block from loading.
    ASSERT_EQ(Tree.Screen().LoadFromText(
                  R"j([{"Type":3,"Title":"물음 \"예\"","Codes":"if input('y/n? ') == 'y':","Other":7}])j"),
              1);
    auto *Choice = dynamic_cast<TBlockIfElse *>(LooseBlocks(Tree.Screen())[0]);
    ASSERT_TRUE(Choice);
    EXPECT_EQ(Choice->Title(), "물음 \"예\"");
    EXPECT_EQ(Choice->IconIndex(), 3);
    EXPECT_EQ(Choice->Code(), std::vector<std::string>{"if input('y/n? ') == 'y':"});
    EXPECT_EQ(Choice->Else().Title(), "아니면");
}

} // namespace
