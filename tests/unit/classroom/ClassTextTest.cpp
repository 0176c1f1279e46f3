/*
 * Tests TClassText's string rules. It turns student names into file names every file system takes,
 * which can't climb out of their folder. It checks names and ids, and cuts text at whole UTF-8
 * characters, marking the cut with an ellipsis.
 */
#include "classroom/ClassText.h"
#include "classroom/ClassLimits.h"

#include <gtest/gtest.h>
#include <set>

namespace {

struct TSafeNameCase {
    const char *Name;
    const char *Safe;
};

void PrintTo(const TSafeNameCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class SafeFileName : public ::testing::TestWithParam<TSafeNameCase>
{};

TEST_P(SafeFileName, IsTakenByEveryFileSystemAndStaysInItsFolder)
{
    // The fallback "student" is used when nothing of the name is left.
    EXPECT_EQ(TClassText::SafeFileName(GetParam().Name, "student"), GetParam().Safe);
}

// Slashes, reserved marks and control bytes become underscores, and leading dots and trailing dots
// and blanks are dropped, so ".." falls back. Reserved device names get a leading underscore with
// or without extension, but a longer name that starts with one does not. Invalid UTF-8 turns into
// the replacement character.
INSTANTIATE_TEST_SUITE_P(
    Names, SafeFileName,
    ::testing::Values(TSafeNameCase{"김민준", "김민준"}, TSafeNameCase{"Kim Min-jun", "Kim Min-jun"},
                      TSafeNameCase{"a/b\\c", "a_b_c"}, TSafeNameCase{"what?*:\"<>|", "what_______"},
                      TSafeNameCase{"..", "student"}, TSafeNameCase{"../../etc/passwd", "_.._etc_passwd"},
                      TSafeNameCase{".hidden", "hidden"}, TSafeNameCase{"name. . ", "name"},
                      TSafeNameCase{"  spaced  ", "spaced"}, TSafeNameCase{"tab\there", "tab_here"},
                      TSafeNameCase{"CON", "_CON"}, TSafeNameCase{"con.py", "_con.py"}, TSafeNameCase{"LPT9", "_LPT9"},
                      TSafeNameCase{"Com1 .txt", "_Com1 .txt"}, TSafeNameCase{"CONSOLE", "CONSOLE"},
                      TSafeNameCase{"", "student"}, TSafeNameCase{"\x01\x02", "__"},
                      TSafeNameCase{"bad\xff utf", "bad\xef\xbf\xbd utf"}, TSafeNameCase{"main.py", "main.py"}),
    [](const auto &AInfo) { return "Case" + std::to_string(AInfo.index); });

TEST(SafeFileName, ALongNameIsCutAtACharacter)
{
    // 100 three-byte characters are 300 bytes; the result must fit in 120 bytes and hold only
    // whole characters, so its byte count is three times its character count.
    std::string Long;
    for (int Index = 0; Index < 100; ++Index)
        Long += "가";
    const std::string Safe = TClassText::SafeFileName(Long, "student");
    EXPECT_LE(Safe.size(), 120u);
    EXPECT_EQ(TClassText::Characters(Safe), int(Safe.size() / 3));
}

struct TNameCase {
    std::string Name;
    bool Valid;
};

class StudentName : public ::testing::TestWithParam<TNameCase>
{};

TEST_P(StudentName, IsTakenWhenItIsOneToFortyCharactersOfText)
{
    EXPECT_EQ(TClassText::IsValidName(GetParam().Name), GetParam().Valid) << GetParam().Name;
}

std::string Repeated(const std::string &AText, int ACount)
{
    std::string Result;
    for (int Index = 0; Index < ACount; ++Index)
        Result += AText;
    return Result;
}

// Exactly MaxName Korean characters pass, so the limit counts characters, not bytes. A leading
// blank, a line break and invalid UTF-8 fail, while a slash is allowed in a name.
INSTANTIATE_TEST_SUITE_P(Names, StudentName,
                         ::testing::Values(TNameCase{"민준", true}, TNameCase{"A", true},
                                           TNameCase{Repeated("가", TClassLimits::MaxName), true},
                                           TNameCase{Repeated("가", TClassLimits::MaxName + 1), false},
                                           TNameCase{Repeated("a", TClassLimits::MaxName + 1), false},
                                           TNameCase{"", false}, TNameCase{" 민준", false}, TNameCase{"a\nb", false},
                                           TNameCase{"bad\xff", false}, TNameCase{"a/b", true}));

TEST(ClassText, CutKeepsWholeCharactersAndMarksTheCut)
{
    EXPECT_EQ(TClassText::Cut("short", 10), "short");
    // "abcdef" keeps its first 3 bytes and gets the ellipsis after them, so the limit counts the
    // kept text only.
    EXPECT_EQ(TClassText::Cut("abcdef", 3), "abc…");
    // "가" is 3 bytes: 4 bytes hold one of them.
    EXPECT_EQ(TClassText::Cut("가나다", 4), "가…");
}

TEST(ClassText, IdsAreRandomAndValid)
{
    // A hundred new ids must all pass IsValidId and all differ; too short, a slash, or 65
    // characters fail.
    std::set<std::string> Ids;
    for (int Index = 0; Index < 100; ++Index) {
        const std::string Id = TClassText::NewId();
        EXPECT_TRUE(TClassText::IsValidId(Id));
        Ids.insert(Id);
    }
    EXPECT_EQ(Ids.size(), 100u);
    EXPECT_FALSE(TClassText::IsValidId("short"));
    EXPECT_FALSE(TClassText::IsValidId("abcdefghijklmnop/"));
    EXPECT_FALSE(TClassText::IsValidId(std::string(65, 'a')));
}

} // namespace
