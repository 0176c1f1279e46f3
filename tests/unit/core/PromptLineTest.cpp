#include <gtest/gtest.h>

#include <QByteArray>
#include <string>
#include <vector>

#include "app/MainWindow/LineByLine.h"
#include "board/Transfer.h"
#include "core/Globals.h"
#include "core/MultiLanguage.h"
#include "core/PromptLine.h"

namespace {

// The board's prompt keeps printable ASCII only: what reaches it is written so that the board
// rebuilds the same text, or it is not sent at all.
TEST(PromptLineTest, CharactersBeyondAsciiGoAsEscapesInsideQuotesOnly)
{
    // Typed is checked only when Refused is empty; a refused line has no typed form.
    const struct {
        const char *Name;
        std::string Line;
        std::string Typed;
        std::string Refused;
    } Cases[] = {
        {"ASCII stays as it is", "print('a#b')  # note", "print('a#b')  # note", ""},
        {"Korean in a string", "print(\"안녕\")", "print(\"\\uc548\\ub155\")", ""},
        {"both quote kinds and an f-string", "x = '가' + f\"{n}나\"", "x = '\\uac00' + f\"{n}\\ub098\"", ""},
        {"beyond the first plane", "print('😀')", "print('\\U0001f600')", ""},
        {"a comment with Korean goes with its blanks", "print(1)   # 인사", "print(1)", ""},
        {"a '#' inside quotes is no comment", "print('# 안')", "print('# \\uc548')", ""},
        {"a backslash before Korean stands for itself", "print('\\안')", "print('\\\\\\uc548')", ""},
        {"an escaped quote does not end the string", "print('it\\'s 좋아')", "print('it\\'s \\uc88b\\uc544')", ""},
        {"a name cannot be typed", "점수 = 3", "", "점"},
        {"a raw string cannot be typed", "print(r'안')", "", "안"},
        {"a bytes literal cannot be typed", "x = b'안'", "", "안"},
        {"a word ending in r before a quote is no prefix", "for'안' in x", "for'\\uc548' in x", ""},
    };
    for (const auto &Case : Cases) {
        // Each line is prepared alone, so no string stays open across cases.
        const TPromptLine::TResult Result = TPromptLine::Prepare(Case.Line);
        EXPECT_EQ(Result.Refused, Case.Refused) << Case.Name;
        if (Case.Refused.empty()) {
            EXPECT_EQ(Result.Line, Case.Typed) << Case.Name;
            // IsAscii confirms the result holds nothing the prompt would refuse.
            EXPECT_TRUE(TPromptLine::IsAscii(Result.Line)) << Case.Name;
        }
    }
}

// Bytes that start no UTF-8 character are never taken for one.
TEST(PromptLineTest, DecodesOnlyWholeUtf8Characters)
{
    // Only the first three cases are whole characters; every other case must return false.
    const struct {
        std::string Text;
        bool Valid;
        char32_t CodePoint;
    } Cases[] = {{"A", true, U'A'},
                 {"안", true, U'안'},
                 {"😀", true, U'😀'},
                 {"\xff\x8d\x8f", false, 0},
                 {"\xf5\x80\x80\x80", false, 0},
                 {"\xc0\x80", false, 0},
                 {"\x80", false, 0},
                 {"\xed\xa0\x80", false, 0},
                 {"\xec\x95", false, 0}};
    for (const auto &Case : Cases) {
        char32_t CodePoint = 0;
        // Set by Decode but not checked here.
        std::size_t Length = 0;
        EXPECT_EQ(TPromptLine::Decode(Case.Text, 0, CodePoint, Length), Case.Valid) << Case.Text;
        if (Case.Valid) {
            EXPECT_EQ(CodePoint, Case.CodePoint) << Case.Text;
        }
    }
}

TEST(PromptLineTest, AStringOpenedOnOneLineGoesOnOnTheNext)
{
    // Shared by the three calls below. The ''' opened on the first line makes the second line's
    // '#' part of the string, so that text is escaped, not dropped. The ''' that closes it sets
    // Quote back to 0, so the third line's comment is dropped.
    TPromptLine::TState State;
    EXPECT_EQ(TPromptLine::Prepare("s = '''첫째", State).Line, "s = '''\\uccab\\uc9f8");
    EXPECT_EQ(TPromptLine::Prepare("# 둘째 '''", State).Line, "# \\ub458\\uc9f8 '''");
    EXPECT_EQ(State.Quote, 0);
    EXPECT_EQ(TPromptLine::Prepare("print(s) # 끝", State).Line, "print(s)");
}

// The built program folder's language files in force, in English, for the life of the object.
class TEnglishTexts
{
public:
    // Saves the variable, and whether it was set at all, plus country and language, before
    // changing any of them.
    TEnglishTexts()
        : FOldProgramDir(qgetenv("VEMTO_PROGRAM_DIR")), FHadProgramDir(qEnvironmentVariableIsSet("VEMTO_PROGRAM_DIR")),
          FOldCountry(GetCountry()), FOldLanguage(GetLanguage())
    {
        // VEMTO_PROGRAM_DIR here is a build-time macro naming the built program folder; the
        // trailing slash is added to it.
        qputenv("VEMTO_PROGRAM_DIR", VEMTO_PROGRAM_DIR "/");
        SetCountry("AWS", "English");
        // Reloaded after the change so the new country and language take effect.
        LoadLanguageStrings();
    }
    ~TEnglishTexts()
    {
        // Unset when it was unset before, so an empty value is not left behind for later tests.
        if (FHadProgramDir)
            qputenv("VEMTO_PROGRAM_DIR", FOldProgramDir);
        else
            qunsetenv("VEMTO_PROGRAM_DIR");
        SetCountry(FOldCountry, FOldLanguage);
        // Reloaded so later tests see the texts they started with.
        LoadLanguageStrings();
    }

private:
    QByteArray FOldProgramDir;
    bool FHadProgramDir;
    std::string FOldCountry;
    std::string FOldLanguage;
};

TEST(PromptLineTest, RunLineByLineTypesEscapesAndRefusesWhatCannotGo)
{
    // Lives through the whole test, so the refusal message below is in English.
    TEnglishTexts Texts;
    std::vector<std::string> Typed;
    std::string Refused;
    TLineByLine Lines(
        [&](const std::shared_ptr<TTransfer> &ATransfer) {
            for (const std::string &Entry : ATransfer->EchoEntries())
                Typed.push_back(Entry.substr(0, Entry.size() - 2));
        },
        [](int, int) {});
    Lines.SetOnRefused([&](const std::string &AText) { Refused = AText; });

    // The Korean comment is dropped; print(answer) is not queued while the first statement has not
    // ended.
    EXPECT_TRUE(Lines.Start("answer = input('네 또는 아니오? ')  # 질문\nprint(answer)\n"));
    EXPECT_EQ(Typed, std::vector<std::string>{"answer = input('\\ub124 \\ub610\\ub294 \\uc544\\ub2c8\\uc624? ')"});
    EXPECT_TRUE(Refused.empty());

    Typed.clear();
    // The whole program is checked before anything is sent. The refused second line keeps even
    // print(1) from going, and Start returns false.
    EXPECT_FALSE(Lines.Start("print(1)\n이름 = 'a'\n"));
    EXPECT_TRUE(Typed.empty());
    EXPECT_FALSE(Lines.Running());
    EXPECT_EQ(Refused, "The board's prompt takes \"이\" only inside quotes, so this line was not sent: 이름 = 'a'");
}

} // namespace
