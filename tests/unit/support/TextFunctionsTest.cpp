/*
 * Checks the shared text helpers against a table of cases, then checks RandomText on its own. Each
 * table row holds a name, a deferred call and the string that call must return. gtest runs one
 * test per row and names it after the row.
 */
#include "support/ZunaLibBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace {

// Name becomes the gtest case name, so it must be unique and use only letters, digits or
// underscores. Call runs only inside its own test.
struct TTextCase {
    const char *Name;
    std::function<std::string()> Call;
    std::string Expected;
};

// Lets gtest show a failing row by its name rather than as a dump of the struct's bytes.
void PrintTo(const TTextCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

// AppendIfMissing changes its argument in place, so the text is taken by value and the changed
// copy is returned to fit the table's call-and-compare shape.
std::string Appended(std::string AText, char AChar)
{
    AppendIfMissing(AText, AChar);
    return AText;
}

// A missing separator gives an empty result for TextBeforeFirst and TextBetween but the whole text
// for TextUntil, TextAfterFirst, TextUpToLast and TextBeforeLast. In the case-ignoring UpToLast
// row, the last match of ".Exe" is the final ".exe", so everything up to and including it is all
// of "Prog.EXE.exe". The Trim row passes length 13 so that the trailing NUL byte is part of the
// input.
const TTextCase TextCases[] = {
    {"BeforeFirstFound", [] { return TextBeforeFirst("key=value=x", "="); }, "key"},
    {"BeforeFirstMissingIsEmpty", [] { return TextBeforeFirst("abc", "x"); }, ""},
    {"BeforeFirstCaseMatters", [] { return TextBeforeFirst("Hello World", "WORLD"); }, ""},
    {"BeforeFirstIgnoringCaseKeepsCase", [] { return TextBeforeFirst("Hello World", "WORLD", true); }, "Hello "},
    {"UntilFound", [] { return TextUntil("key=value", "="); }, "key"},
    {"UntilMissingIsWhole", [] { return TextUntil("abc", "x"); }, "abc"},
    {"AfterFirstFound", [] { return TextAfterFirst("a=b=c", "="); }, "b=c"},
    {"AfterFirstMissingIsWhole", [] { return TextAfterFirst("abc", "x"); }, "abc"},
    {"AfterFirstIgnoringCase", [] { return TextAfterFirst("### System.Line.Name", "system.", true); }, "Line.Name"},
    {"BetweenFound", [] { return TextBetween("USB (COM3) x", "(", ")"); }, "COM3"},
    {"BetweenIgnoringCaseIsLowerCase", [] { return TextBetween("Silicon Labs (COM3)", "(", ")", true); }, "com3"},
    {"BetweenEndBeforeStartIsEmpty", [] { return TextBetween("a)b(c", "(", ")"); }, ""},
    {"BetweenMissingStartIsEmpty", [] { return TextBetween("abc)", "(", ")"); }, ""},
    {"BetweenMissingEndIsEmpty", [] { return TextBetween("(abc", "(", ")"); }, ""},
    {"UpToLastKeepsSub", [] { return TextUpToLast("a.b.c", "."); }, "a.b."},
    {"UpToLastMissingIsWhole", [] { return TextUpToLast("abc", "."); }, "abc"},
    {"UpToLastIgnoringCase", [] { return TextUpToLast("Prog.EXE.exe", ".Exe", true); }, "Prog.EXE.exe"},
    {"BeforeLast", [] { return TextBeforeLast("a.b.c", "."); }, "a.b"},
    {"BeforeLastMissingIsWhole", [] { return TextBeforeLast("abc", "."); }, "abc"},
    {"ItemPlain", [] { return DelimitedItem("a,b,c", ',', 1); }, "b"},
    {"ItemSpacesDoNotSplit", [] { return DelimitedItem("New folder,two words", ',', 0); }, "New folder"},
    {"ItemQuotedKeepsDelimiter", [] { return DelimitedItem("x,\"COM3,USB\",y", ',', 1); }, "COM3,USB"},
    {"ItemQuotedDoubledQuote", [] { return DelimitedItem("\"say \"\"hi\"\"\",z", ',', 0); }, "say \"hi\""},
    {"ItemAfterQuoted", [] { return DelimitedItem("x,\"a,b\",y", ',', 2); }, "y"},
    {"ItemEmptyBetween", [] { return DelimitedItem("a,,c", ',', 1); }, ""},
    {"ItemTrailingEmpty", [] { return DelimitedItem("a,", ',', 1); }, ""},
    {"ItemLast", [] { return DelimitedItem("a,b,c", ',', 2); }, "c"},
    {"ItemOutOfRange", [] { return DelimitedItem("a,b,c", ',', 3); }, ""},
    {"ItemNegative", [] { return DelimitedItem("a,b", ',', -1); }, ""},
    {"AppendToEmpty", [] { return Appended("", '/'); }, "/"},
    {"AppendMissing", [] { return Appended("/tmp", '/'); }, "/tmp/"},
    {"AppendPresent", [] { return Appended("/tmp/", '/'); }, "/tmp/"},
    {"TrimControlsAndSpaces", [] { return Trim(std::string("\r\n\t \x01 code \x1f\0", 13)); }, "code"},
    {"TrimKeepsInnerAndHighBytes", [] { return Trim(" a  b\xc2\xa0"); }, "a  b\xc2\xa0"},
    {"TrimAllBlank", [] { return Trim(" \t\r\n"); }, ""},
    {"ReplaceAllEveryOne", [] { return ReplaceAll("a{mod}b{mod}", "{mod}", "%"); }, "a%b%"},
    {"ReplaceAllNotSearchedAgain", [] { return ReplaceAll("aXa", "a", "aa"); }, "aaXaa"},
    {"ReplaceAllNothingFound", [] { return ReplaceAll("plain", "{div}", "/"); }, "plain"},
    {"BytesToText", [] { return BytesToText("h\xc3\xa9llo", 6); }, "h\xc3\xa9llo"},
    {"BytesToTextNoData", [] { return BytesToText(nullptr, 4); }, ""},
    {"BytesToTextZeroSize", [] { return BytesToText("abc", 0); }, ""},
    {"TextToBytesRoundTrip",
     [] {
         // The Korean characters give multi-byte UTF-8, so a matching round trip shows no byte was
         // lost or altered.
         const auto Bytes = TextToBytes("가나 ok");
         return BytesToText(Bytes.data(), static_cast<int>(Bytes.size()));
     },
     "가나 ok"},
};

class TextFunctions : public ::testing::TestWithParam<TTextCase>
{};

TEST_P(TextFunctions, GiveTheExpectedPiece)
{
    EXPECT_EQ(GetParam().Call(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, TextFunctions, ::testing::ValuesIn(TextCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(RandomText, UsesOnlyTheAlphabetAndDiffersBetweenQuickCalls)
{
    // The alphabet has a second 'z' where 'k' would stand, and the test fails if RandomText ever
    // yields a 'k'.
    const std::string Alphabet = "abcdefghijzlmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
    std::set<std::string> Texts;
    for (int Round = 0; Round < 20; ++Round) {
        const std::string Text = RandomText(16);
        ASSERT_EQ(Text.size(), 16u);
        EXPECT_EQ(Text.find_first_not_of(Alphabet), std::string::npos) << Text;
        EXPECT_EQ(Text.find('k'), std::string::npos);
        Texts.insert(Text);
    }
    // The set drops duplicates, so a size of 20 means that twenty calls made in quick succession
    // all gave different texts.
    EXPECT_EQ(Texts.size(), 20u);
    EXPECT_EQ(RandomText(0), "");
}

} // namespace
