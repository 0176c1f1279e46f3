/*
 * Checks that a page's texts come out the same whether App is installed or not. Each case builds a
 * throw-away program folder with the shared texts script, two language files and two pages. It
 * loads one page, with or without a language query, and evaluates script expressions against the
 * section object the page keeps as window.T. The suite runs once per page host flavour, chosen by
 * the boolean parameter. The lesson test loads real pages from the program folder with no App at
 * all.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QUrl>
#include <QUrlQuery>

#include "BridgeTestSupport.h"

// A page's texts come from the language files, through App inside the program and from the
// file beside the content without it, the same either way.

namespace {

// Reads a file of the source tree as bytes; a file that can't be opened yields an empty string, so
// the page gets an empty script rather than an error here.
std::string SourceText(const char *AName)
{
    QFile File(QString(VEMTO_SOURCE_DIR "/") + AName);
    return File.open(QIODevice::ReadOnly) ? File.readAll().toStdString() : std::string();
}

std::string PageIn(const char *ALang)
{
    return std::string("<!DOCTYPE html><html lang=\"") + ALang
           + "\"><head><meta charset=\"utf-8\">"
             "<script src=\"../../common/js/texts.js\"></script>"
             "<script>window.T = VemtoTexts.section(\"Page\");</script></head><body></body></html>";
}

// One lookup: the page to open, the language query (empty for none), the expression to evaluate
// and the text it must show.
struct TTextCase {
    const char *Page;
    const char *Language;
    const char *Expression;
    std::string Shown;
};

// GetParam() is already set when the fixture is built, so Host can read it in its initializer:
// true gives a page with App, false a plain page.
class PageTexts : public ::testing::TestWithParam<bool>
{
protected:
    // The Korean file names its section in lower case, leaves stop empty and has no lines key, so
    // the cases expect the section to match regardless of case and those two keys to come from the
    // English file; the \\n in lines is a literal backslash and n in the file.
    TBridgeProgram Program{{
        {"common/js/texts.js", SourceText("content/common/js/texts.js")},
        {"English.ini", "[Strings]\nLogout=Signed out\n[Page]\nrun=Run\nstop=Stop\nlines=one\\ntwo\n"},
        {"Korean.ini", "[Strings]\nLogout=로그아웃\n[page]\nrun=실행\nstop=\n"},
        {"VemtoCode/Korean/page.html", PageIn("ko")},
        {"VemtoCode/English/page.html", PageIn("en")},
    }};
    TPageHost Host{GetParam()};

    // Turns a path inside the program folder into a file URL and adds the language query item only
    // when ALanguage is not empty.
    bool Open(const char *APage, const char *ALanguage)
    {
        QUrl Url = QUrl::fromLocalFile(QString::fromStdString(Program.Folder() + APage));
        if (*ALanguage)
            Url.setQuery(QUrlQuery({{"language", ALanguage}}));
        return Host.Load(Url);
    }
};

// The language is the one the address names, else the page's own; a text its language leaves
// out or empty is English, "\n" is a line break, and a key no file has shows as itself.
TEST_P(PageTexts, ComeFromTheLanguageFilesInThePagesLanguage)
{
    // The English page opened with language Korean also takes ko as its document language; the
    // path-like language in the last case reaches no file and leaves the Korean page in its own
    // language.
    const TTextCase Cases[] = {
        {"VemtoCode/Korean/page.html", "", "T.run", "실행"},
        {"VemtoCode/Korean/page.html", "", "T.stop", "Stop"},
        {"VemtoCode/Korean/page.html", "", "T.lines", "one\ntwo"},
        {"VemtoCode/Korean/page.html", "", "T.gone", "gone"},
        {"VemtoCode/Korean/page.html", "", "VemtoTexts.language + ' ' + document.documentElement.lang", "Korean ko"},
        {"VemtoCode/English/page.html", "", "T.run", "Run"},
        {"VemtoCode/English/page.html", "", "VemtoTexts.language + ' ' + document.documentElement.lang", "English en"},
        {"VemtoCode/English/page.html", "Korean", "T.run + ' ' + document.documentElement.lang", "실행 ko"},
        {"VemtoCode/Korean/page.html", "English", "T.run + ' ' + VemtoTexts.code", "Run en"},
        {"VemtoCode/Korean/page.html", "../Strings", "T.run", "실행"},
    };
    for (const TTextCase &Case : Cases) {
        SCOPED_TRACE(std::string(Case.Page) + "?language=" + Case.Language + " " + Case.Expression);
        ASSERT_TRUE(Open(Case.Page, Case.Language));
        // Each case also checks that App is present exactly when the parameter asks for it, so the
        // two runs really take different paths.
        EXPECT_EQ(Host.Eval("typeof App").Value, GetParam() ? "object" : "undefined");
        EXPECT_EQ(Host.Eval(Case.Expression).Value.toStdString(), Case.Shown);
    }
}

// Names the two runs after the parameter, so a failure reads as ThroughApp or FromTheFile.
INSTANTIATE_TEST_SUITE_P(Reading, PageTexts, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &AInfo) {
    return AInfo.param ? "ThroughApp" : "FromTheFile";
});

// A lesson page of the program folder shown without App still says everything in its language.
TEST(LessonPageWithoutApp, ShowsItsTextsAndSaysWhyNothingReachesTheBoard)
{
    // For each real lesson folder, the Run button's text and the message shown where a board would
    // be; clicking Run must leave the same message in the lab message.
    const struct {
        const char *Folder;
        const char *Run;
        const char *NoApp;
    } Cases[] = {
        {"English-Toru", "Run", "This page is open outside VemtoCODE: there is no board to talk to here."},
        {"Korean-Toru", "실행", "이 페이지는 VemtoCODE 밖에서 열려 있어 보드와 통신할 수 없습니다."},
    };
    // One host without App loads both lessons in turn.
    TPageHost Host(false);
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Folder);
        ASSERT_TRUE(Host.Load(
            QUrl::fromLocalFile(QString(VEMTO_PROGRAM_DIR "/VemtoCode/") + Case.Folder + "/lesson-print.html")));
        EXPECT_EQ(Host.Eval("typeof App").Value, "undefined");
        EXPECT_EQ(Host.Eval("document.querySelector('[data-lab] button').textContent").Value.toStdString(), Case.Run);
        EXPECT_EQ(Host.Eval("document.querySelector('.board-status').textContent").Value.toStdString(), Case.NoApp);
        // The click's own result is ignored; only the message it leaves behind is checked.
        Host.Eval("document.querySelector('[data-lab] button').click()");
        EXPECT_EQ(Host.Eval("document.querySelector('.lab-message').textContent").Value.toStdString(), Case.NoApp);
    }
}

} // namespace
