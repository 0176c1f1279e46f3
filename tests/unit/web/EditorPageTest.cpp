/*
 * Drives the real editor window through its web page, as a student would. Each test writes the
 * file name and text into named shared memory, delivers "ShowEditor", and waits for the page
 * title. It then types with real keys or runs JavaScript in the page. Results are read back
 * through shared memory, the window's title label, files on disk, or the chooser and recorder of
 * TWindowsTest. TearDown clears the page's localStorage so that no draft reaches the next test.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "WindowTestSupport.h"
#include "common/Wait.h"
#include "support/NamedShareMemory.h"
#include "web/WebPage.h"
#include "web/fmEditor.h"
#include "web/frWeb.h"

namespace {

// The text holds Korean, CRLF line ends, a tab, escaped quotes and backslashes, "#" inside
// strings, and a triple-quoted block. It has no final line end. The round trip must keep each of
// these unchanged.
const std::string Program = "# 한글 주석\r\nfor i in range(3):\r\n\tprint(\"it's \\\"#\\\" \\\\\", i)  # note\r\n"
                            "s = '''\r\n    # kept\r\n'''";

} // namespace

// The editor window with its real page, as a student uses it.
class EditorPage : public TWindowsTest
{
protected:
    // The pages of one test run share their storage: no test leaves a draft to the next.
    void TearDown() override
    {
        // Page() can be null when a test never showed the editor, and Run would dereference it.
        if (Editor.frWeb().Page())
            Run("localStorage.clear()");
        TWindowsTest::TearDown();
    }

    // Shared memory is written before ShowEditor so the window finds the new name and text.
    // Waiting for the "<name> - Editor" title means the page has taken them.
    void Show(const std::string &AName, const std::string &AText)
    {
        TNamedShareMemory::Write("editor.filename", AName);
        TNamedShareMemory::Write("editor.text", AText);
        Deliver("ShowEditor");
        ASSERT_TRUE(Editor.isVisible());
        ASSERT_TRUE(WaitForTitle(Page(), QString::fromStdString(AName) + " - Editor"));
    }

    QWebEnginePage &Page() { return *Editor.frWeb().Page(); }
    QVariant Run(const QString &AScript) { return RunScript(Page(), AScript); }
    // The action name goes unquoted into the attribute selector, so it must be a plain identifier.
    void Click(const char *AAction) { Run(QString("document.querySelector('[data-action=%1]').click()").arg(AAction)); }
    // What the page holds, read back the way the window reads it.
    std::string PageText()
    {
        // save_text() puts the page's text into editor.text, which is then read back.
        Run("save_text()");
        return TNamedShareMemory::Read("editor.text");
    }
    void Type(const QString &AText)
    {
        // Keys go to the Chromium view's focus proxy. Focusing .cm-content first makes them land
        // in the code box.
        QWidget *Input = Editor.frWeb().Chromium()->focusProxy();
        ASSERT_NE(Input, nullptr);
        Run("document.querySelector('.cm-content').focus()");
        QTest::keyClicks(Input, AText);
    }

    TfmEditor Editor;
};

TEST_F(EditorPage, ShowsTheProgramUnderItsNameAndHandsItBackUnchanged)
{
    Show("blink.py", Program);
    EXPECT_EQ(Editor.Filename(), "blink.py");
    EXPECT_TRUE(Page().url().toString().endsWith("common/edit.html?language=English"));
    EXPECT_TRUE(WaitUntil([&] { return Editor.lbTitle().text() == "blink.py - Editor"; }));
    EXPECT_EQ(Run("document.getElementById('filename').textContent").toString(), "blink.py");
    EXPECT_EQ(PageText(), Program);
    EXPECT_EQ(TNamedShareMemory::Read("editor.filename"), "blink.py");
}

// The cursor starts at the beginning, so typing "y" gives "yx = 1\n". editor.text is blanked
// before closing, so the wait proves that closing wrote the text back.
TEST_F(EditorPage, TypingMarksTheTitleAndClosingKeepsTheText)
{
    Show("blink.py", "x = 1\n");
    Type("y");
    ASSERT_TRUE(WaitUntil([&] { return Page().title() == "* blink.py - Editor"; }));
    EXPECT_TRUE(WaitUntil([&] { return Editor.lbTitle().text() == "* blink.py - Editor"; }));
    TNamedShareMemory::Write("editor.text", "");
    Editor.close();
    EXPECT_TRUE(WaitUntil([] { return TNamedShareMemory::Read("editor.text") == "yx = 1\n"; }));

    // Opened again, the same text is still unsaved.
    Deliver("ShowEditor");
    EXPECT_TRUE(WaitForTitle(Page(), "* blink.py - Editor"));
}

TEST_F(EditorPage, OpenButtonBringsAFileOfTheComputer)
{
    Show("blink.py", "print(1)\n");
    // A name with a space is accepted here, and the full path is left in editor.fullname.
    WriteTempFile("my file.py", QByteArray::fromStdString(Program));
    Chooser.Answer(TempFile("my file.py"));
    Click("open");
    ASSERT_TRUE(WaitForTitle(Page(), "my file.py - Editor"));
    EXPECT_EQ(Run("document.getElementById('status').textContent").toString(), "Opened my file.py.");
    EXPECT_EQ(PageText(), Program);
    EXPECT_EQ(TNamedShareMemory::Read("editor.fullname"), TempFile("my file.py"));
}

TEST_F(EditorPage, SaveButtonWritesTheFileAndClearsTheMark)
{
    Show("blink.py", "print(1)\n");
    Type("#");
    ASSERT_TRUE(WaitUntil([&] { return Page().title() == "* blink.py - Editor"; }));
    // The chooser's answer is set before the click. Its one request must suggest the current name,
    // blink.py.
    Chooser.Answer(TempFile("saved.py"));
    Click("saveFile");
    ASSERT_TRUE(WaitForTitle(Page(), "saved.py - Editor"));
    EXPECT_EQ(FileText(TempFile("saved.py")), "#print(1)\n");
    ASSERT_EQ(Chooser.Requests().size(), 1u);
    EXPECT_EQ(Chooser.Requests()[0].Text, "blink.py");
}

// Showing lesson.py replaces the typed "ba = 1\n". The restore bar then brings back mine.py with
// that text, still marked unsaved.
TEST_F(EditorPage, ChangesOverwrittenByAnotherProgramAreOfferedBack)
{
    Show("mine.py", "a = 1\n");
    Type("b");
    ASSERT_TRUE(WaitUntil([&] { return Page().title() == "* mine.py - Editor"; }));
    Show("lesson.py", "print('lesson')\n");
    EXPECT_EQ(PageText(), "print('lesson')\n");
    ASSERT_FALSE(Run("document.getElementById('restore').hidden").toBool());
    Run("document.querySelector('#restore button').click()");
    EXPECT_TRUE(WaitForTitle(Page(), "* mine.py - Editor"));
    EXPECT_EQ(PageText(), "ba = 1\n");
}

TEST_F(EditorPage, SpeaksKorean)
{
    UseLanguage("Korean");
    // An empty name shows as untitled.py, and the labels come from the Korean texts.
    TNamedShareMemory::Write("editor.filename", "");
    TNamedShareMemory::Write("editor.text", "print('안녕')\n");
    Deliver("ShowEditor");
    ASSERT_TRUE(WaitForTitle(Page(), "untitled.py - 코드 편집기"));
    EXPECT_EQ(Run("document.querySelector('[data-action=open]').textContent").toString(), "열기");
    EXPECT_EQ(Run("document.querySelector('[data-action=saveBoard]').textContent").toString(), "보드에 저장");
    EXPECT_EQ(PageText(), "print('안녕')\n");
}

// Korean faces draw the backslash as the won sign: code, the status line that shows the board's
// errors and the pages' code and error boxes take a Latin face first, which draws it, and
// Korean from the Korean faces after it. The backslash is measured in each element's own
// fonts and in the faces on their own.
TEST_F(EditorPage, CodeAndErrorsDrawTheBackslashFromALatinFace)
{
    Show("blink.py", "print('\\n 한글')\n");
    Run("document.body.insertAdjacentHTML('beforeend', '<pre id=\"probe-pre\">\\\\</pre><code "
        "id=\"probe-code\">\\\\</code>"
        "<div class=\"message error\" id=\"probe-error\">\\\\</div>')");
    // Returns the width of a backslash in three fonts: the element's own, the Latin face, and the
    // Korean face. The first two must match, and the last two must differ for the check to mean
    // anything.
    const QString Measure = R"js((() => {
        const element = document.querySelector(%1);
        const style = getComputedStyle(element);
        const context = document.createElement("canvas").getContext("2d");
        const width = (family) => { context.font = style.fontSize + " " + family; return context.measureText("\\").width; };
        return [width(style.fontFamily), width(%2), width(%3)];
    })())js";
    const struct {
        const char *Selector;
        const char *Latin;
        const char *Korean;
    } Cases[] = {
        {"'.cm-scroller'", "'\"DejaVu Sans Mono\"'", "'NanumGothicCoding'"},
        {"'#probe-pre'", "'\"DejaVu Sans Mono\"'", "'NanumGothicCoding'"},
        {"'#probe-code'", "'\"DejaVu Sans Mono\"'", "'NanumGothicCoding'"},
        {"'#probe-error'", "'\"DejaVu Sans\"'", "'NanumGothic'"},
        {"'#status'", "'\"DejaVu Sans\"'", "'NanumGothic'"},
    };
    for (const auto &Case : Cases) {
        const QVariantList Widths = Run(Measure.arg(Case.Selector, Case.Latin, Case.Korean)).toList();
        ASSERT_EQ(Widths.size(), 3) << Case.Selector;
        EXPECT_EQ(Widths[0].toDouble(), Widths[1].toDouble()) << Case.Selector;
        EXPECT_NE(Widths[1].toDouble(), Widths[2].toDouble()) << Case.Selector << ": the faces cannot be told apart";
    }
}

TEST_F(EditorPage, RunWithoutABoardSaysSoAndSendsNothing)
{
    Show("blink.py", "print(1)\n");
    // Waiting for board_state means the page's script is loaded before the click. After Refresh,
    // no RunCode may have been recorded.
    EXPECT_TRUE(WaitUntil([&] { return Run("typeof board_state").toString() == "function"; }));
    Click("run");
    EXPECT_TRUE(WaitUntil([&] {
        return Run("document.getElementById('status').textContent").toString()
               == "No board is connected. Connect it in the lesson window first.";
    }));
    EXPECT_TRUE(Run("document.getElementById('status').classList.contains('problem')").toBool());
    Deliver("Refresh");
    EXPECT_TRUE(Recorder.Texts("RunCode").empty());
}
