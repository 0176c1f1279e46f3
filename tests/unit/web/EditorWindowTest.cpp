/*
 * Drives the code editor window through the message hub and checks what each OpenFile, SaveFile,
 * UploadEditor and OpenBoardFile message leaves behind. Each test seeds the editor.* or svg.*
 * shared-memory slots and queues chooser answers or a cancel before it delivers a message. It then
 * compares the chooser's recorded requests, the slots, the scripts sent to pages and the notices
 * shown. The Tag field picks the window: the tests expect the code editor to act only on exactly
 * "editor" and the image editor only on "svg". Board tests connect the serial singleton to a
 * pseudo-terminal and close it again at the end, so the next test starts without a board.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "WindowTestSupport.h"
#include "board/Serial.h"
#include "common/BoardPty.h"
#include "common/Wait.h"
#include "support/NamedShareMemory.h"
#include "web/WebPage.h"
#include "web/fmEditor.h"
#include "web/fmSVG.h"
#include "web/frWeb.h"

namespace {

// The three slots an opened file fills: full path, bare name and contents. EditorTextValues
// returns them in this order, and the tests' expected vectors follow it.
const char *const EditorTexts[] = {"editor.fullname", "editor.filename", "editor.text"};

// A program that keeps every kind of character a student's file may hold.
const std::string Program = "# 한글 주석\r\nfor i in range(3):\r\n\tprint(\"it's \\\"#\\\" \\\\\", i)  # note\r\n"
                            "s = '''\r\n    # kept\r\n'''";

// Puts one value in all three slots so a test can tell what happened. A refused request leaves the
// value, while a cancelled or failed open empties the slots.
void WriteEditorTexts(const std::string &AValue)
{
    for (const char *Name : EditorTexts)
        TNamedShareMemory::Write(Name, AValue);
}

// Reads the slots in EditorTexts order, so a successful open compares equal to {full path, file
// name, text}.
std::vector<std::string> EditorTextValues()
{
    std::vector<std::string> Result;
    for (const char *Name : EditorTexts)
        Result.push_back(TNamedShareMemory::Read(Name));
    return Result;
}

} // namespace

// Fixture with one code editor window. Deliver, Chooser, Recorder and the temp-file helpers come
// from TWindowsTest.
class EditorWindow : public TWindowsTest
{
protected:
    // The scripts the hub asked the pages to run, but for the test's own markers.
    std::vector<std::string> PageCalls() const
    {
        std::vector<std::string> Result;
        for (const std::string &Value : Recorder.Values("SystemRunJS", "Value"))
            if (Value != "void 0")
                Result.push_back(Value);
        return Result;
    }

    // Texts of the SystemMessage notices recorded so far; tests read back() as the latest one.
    std::vector<std::string> Messages() const { return Recorder.Values("SystemMessage", "Msg"); }

    // The window under test; any chooser request it makes carries its address as Owner.
    TfmEditor Editor;
};

// Tag matching is exact and case-sensitive. "Editor", a leading space, an empty tag and the image
// editor's tag must each leave the chooser unasked, the slots at "kept" and no page script sent.
TEST_F(EditorWindow, OpenFileWithAnotherTagTouchesNothing)
{
    WriteEditorTexts("kept");
    for (const char *Tag : {"svg", "Editor", "", " editor"})
        Deliver("OpenFile", {{"Tag", Tag}, {"Handler", "open_file"}});
    EXPECT_TRUE(Chooser.Requests().empty());
    EXPECT_EQ(EditorTextValues(), std::vector<std::string>(3, "kept"));
    EXPECT_TRUE(PageCalls().empty());
}

// A cancelled dialog still clears all three slots from "before" to empty. The one request records
// the Python/Text/All filter, the .py default and this window as owner.
TEST_F(EditorWindow, CancelledOpenDialogLeavesTheEditorTextsEmpty)
{
    WriteEditorTexts("before");
    Chooser.Cancel();
    Deliver("OpenFile", {{"Tag", "editor"}, {"Handler", "open_file"}});
    ASSERT_EQ(Chooser.Requests().size(), 1u);
    EXPECT_EQ(Chooser.Requests()[0].Kind, TFileChooser::TKind::Open);
    EXPECT_EQ(Chooser.Requests()[0].Filter, "Python|*.py|Text|*.txt|All|*.*");
    EXPECT_EQ(Chooser.Requests()[0].DefaultExt, ".py");
    EXPECT_EQ(Chooser.Requests()[0].Owner, &Editor);
    EXPECT_EQ(EditorTextValues(), std::vector<std::string>(3, ""));
    EXPECT_TRUE(PageCalls().empty());
    EXPECT_TRUE(Messages().empty());
}

// The file name holds quotes and Hangul, and the program holds CRLF, a tab, escaped quotes and a
// triple-quoted string. The text must arrive byte for byte. The dotted handler is called once with
// the tag as a quoted string, giving lesson.open_file("editor").
TEST_F(EditorWindow, OpenedFileArrivesExactlyAndThePagesAreCalled)
{
    const std::string Name = "my \"quoted\" 한글 file.py";
    WriteTempFile(Name, QByteArray::fromStdString(Program));
    Chooser.Answer(TempFile(Name));
    Deliver("OpenFile", {{"Tag", "editor"}, {"Handler", "lesson.open_file"}});
    EXPECT_EQ(EditorTextValues(), (std::vector<std::string>{TempFile(Name), Name, Program}));
    EXPECT_EQ(PageCalls(), std::vector<std::string>{"lesson.open_file(\"editor\")"});
}

// A handler that is script code rather than a function name is refused before any dialog, so the
// slots keep "kept" and no page is called.
TEST_F(EditorWindow, AHandlerThatIsNotAFunctionNameIsRefused)
{
    WriteEditorTexts("kept");
    Deliver("OpenFile", {{"Tag", "editor"}, {"Handler", "alert(document.cookie);x"}});
    EXPECT_TRUE(Chooser.Requests().empty());
    EXPECT_EQ(EditorTextValues(), std::vector<std::string>(3, "kept"));
    EXPECT_TRUE(PageCalls().empty());
}

// Three ways an open fails, each with its own notice: bytes that are not UTF-8, a file over the 1
// MB limit, and a path that does not exist. Every failure empties the slots, and no page handler
// is ever called.
TEST_F(EditorWindow, FilesTheEditorCannotTakeAreExplainedAndNotOpened)
{
    WriteTempFile("latin1.py", "caf\xE9 = 1\n");
    WriteTempFile("large.py", "");
    // QFile::resize grows the empty file to 50 MB without writing content, which is well past the
    // 1 MB limit.
    ASSERT_TRUE(QFile::resize(QString::fromStdString(TempFile("large.py")), 50 * 1024 * 1024));
    const struct {
        const char *Name;
        const char *Message;
    } Cases[] = {
        {"latin1.py", "The file is not UTF-8 text, so it cannot be opened: latin1.py"},
        {"large.py", "The file is too large to open (up to 1 MB): large.py"},
        {"gone.py", "The file could not be opened: gone.py"},
    };
    for (const auto &Case : Cases) {
        Chooser.Answer(TempFile(Case.Name));
        Deliver("OpenFile", {{"Tag", "editor"}, {"Handler", "open_file"}});
        ASSERT_FALSE(Messages().empty());
        EXPECT_EQ(Messages().back(), Case.Message);
        EXPECT_EQ(EditorTextValues(), std::vector<std::string>(3, "")) << Case.Name;
    }
    EXPECT_TRUE(PageCalls().empty());
}

// Save ignores the "svg" and "Editor" tags. It offers the stored name, writes the text exactly,
// then stores the chosen path and its bare name in the slots. A path in a missing folder gives
// exactly one save-failure notice.
TEST_F(EditorWindow, SaveFileWritesTheEditorTextToTheChosenFile)
{
    TNamedShareMemory::Write("editor.filename", "blink.py");
    TNamedShareMemory::Write("editor.text", Program);
    Deliver("SaveFile", {{"Tag", "svg"}});
    Deliver("SaveFile", {{"Tag", "Editor"}});
    EXPECT_TRUE(Chooser.Requests().empty());

    // Cancel first, so this round checks only the request and writes nothing.
    Chooser.Cancel();
    Deliver("SaveFile", {{"Tag", "editor"}});
    ASSERT_EQ(Chooser.Requests().size(), 1u);
    EXPECT_EQ(Chooser.Requests()[0].Kind, TFileChooser::TKind::Save);
    EXPECT_EQ(Chooser.Requests()[0].Text, "blink.py") << "the name offered";
    EXPECT_EQ(Chooser.Requests()[0].DefaultExt, ".py");

    // The target name holds Hangul and quotes, so the bare name stored back in editor.filename
    // must keep both.
    const std::string Target = TempFile("저장 \"된\" 파일.py");
    Chooser.Answer(Target);
    Deliver("SaveFile", {{"Tag", "editor"}});
    EXPECT_EQ(FileText(Target), Program);
    EXPECT_EQ(TNamedShareMemory::Read("editor.filename"), "저장 \"된\" 파일.py");
    EXPECT_EQ(TNamedShareMemory::Read("editor.fullname"), Target);
    EXPECT_TRUE(Messages().empty());

    Chooser.Answer(TempFile("no-such-folder/x.py"));
    Deliver("SaveFile", {{"Tag", "editor"}});
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "The file could not be saved: " + TempFile("no-such-folder/x.py"));
}

// A page names only the file, never its folder: the dialog offers the bare name, and a name
// that begins with a dot (a hidden settings file) is asked about once more.
TEST_F(EditorWindow, SaveOffersOnlyTheNameAPageGaveAndAsksAgainForHiddenNames)
{
    TNamedShareMemory::Write("editor.text", Program);
    // Each name a page offered maps to what the dialog shows: the part after the last / or \.
    // "../.." therefore shows as an empty name, and ".bashrc" keeps its dot.
    const std::pair<std::string, std::string> Offers[] = {
        {"~/.bashrc", ".bashrc"},
        {"/home/student/.ssh/authorized_keys", "authorized_keys"},
        {"..\\..\\AppData\\startup.py", "startup.py"},
        {"../..", ""},
        {"blink.py", "blink.py"},
    };
    // Each round cancels, so only the offered text is compared and nothing is saved.
    for (const auto &[Offered, Shown] : Offers) {
        SCOPED_TRACE(Offered);
        TNamedShareMemory::Write("editor.filename", Offered);
        Chooser.Cancel();
        const std::size_t Before = Chooser.Requests().size();
        Deliver("SaveFile", {{"Tag", "editor"}});
        ASSERT_EQ(Chooser.Requests().size(), Before + 1);
        EXPECT_EQ(Chooser.Requests().back().Text, Shown);
    }

    // The path answers the save dialog and the cancel answers the confirm that follows a name
    // starting with a dot. The name must appear quoted in the prompt, and no file may exist
    // afterwards.
    const std::string Hidden = TempFile(".bashrc");
    Chooser.Answer(Hidden);
    Chooser.Cancel();
    Deliver("SaveFile", {{"Tag", "editor"}});
    ASSERT_EQ(Chooser.Requests().back().Kind, TFileChooser::TKind::Confirm);
    EXPECT_NE(Chooser.Requests().back().Prompt.find("\".bashrc\""), std::string::npos);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Hidden))) << "not saved without a yes";

    // Second round: the same path, then "yes" for the confirm, so this time the file is written.
    Chooser.Answer(Hidden);
    Chooser.Answer("yes");
    Deliver("SaveFile", {{"Tag", "editor"}});
    EXPECT_EQ(FileText(Hidden), Program);
}

// Both windows listen to the same hub. A save tagged svg reaches only the image editor, with its
// SVG filter and .svg default, while a save tagged editor reaches only the code editor. An open
// tagged svg fills svg.filename and svg.text and calls open_svg("svg").
TEST_F(EditorWindow, ImageEditorOpensAndSavesOnlyPictures)
{
    TfmSVG ImageEditor;
    TNamedShareMemory::Write("svg.text", "<svg xmlns=\"http://www.w3.org/2000/svg\"><text>한글</text></svg>");
    const std::string Target = TempFile("drawing.svg");
    Chooser.Answer(Target);
    Deliver("SaveFile", {{"Tag", "svg"}});
    // Exactly one request shows the code editor did not also ask.
    ASSERT_EQ(Chooser.Requests().size(), 1u) << "the code editor leaves pictures alone";
    EXPECT_EQ(Chooser.Requests()[0].Owner, &ImageEditor);
    EXPECT_EQ(Chooser.Requests()[0].Filter, "SVG|*.svg|All|*.*");
    EXPECT_EQ(Chooser.Requests()[0].DefaultExt, ".svg");
    EXPECT_EQ(FileText(Target), TNamedShareMemory::Read("svg.text"));

    Chooser.Cancel();
    Deliver("SaveFile", {{"Tag", "editor"}});
    ASSERT_EQ(Chooser.Requests().size(), 2u);
    EXPECT_EQ(Chooser.Requests()[1].Owner, &Editor) << "and the image editor leaves programs alone";

    Chooser.Answer(Target);
    Deliver("OpenFile", {{"Tag", "svg"}, {"Handler", "open_svg"}});
    EXPECT_EQ(TNamedShareMemory::Read("svg.filename"), "drawing.svg");
    EXPECT_EQ(TNamedShareMemory::Read("svg.text"), FileText(Target));
    EXPECT_EQ(PageCalls(), std::vector<std::string>{"open_svg(\"svg\")"});
}

// With the port closed, upload stops with the connect notice before asking for any name.
TEST_F(EditorWindow, UploadWithoutABoardSaysSoAndAsksNothing)
{
    TSerial::Obj().Close();
    Deliver("UploadEditor");
    EXPECT_TRUE(Chooser.Requests().empty());
    EXPECT_EQ(Messages(), std::vector<std::string>{"The board is not connected. Connect the board first."});
}

// Open from board has the terminal view the named file, which comes back as a viewed file does;
// a cancelled or empty name box asks nothing, and without a board nothing is asked at all.
TEST_F(EditorWindow, OpenBoardFileAsksForTheNameAndHasItViewed)
{
    TSerial::Obj().Close();
    Deliver("OpenBoardFile");
    EXPECT_TRUE(Chooser.Requests().empty());
    EXPECT_EQ(Messages(), std::vector<std::string>{"The board is not connected. Connect the board first."});

    // The pty gives the serial singleton a port to connect to, so the board checks pass.
    TBoardPty Pty;
    TSerial::Obj().Connect("/connect " + Pty.Name());
    ASSERT_TRUE(TSerial::Obj().Connected()) << TSerial::Obj().LastError();
    // Cancel, a blank name and a name padded with spaces: each asks once, but only the last,
    // trimmed to "보드 파일.py", should reach a View request.
    const std::optional<std::string> Answers[] = {std::nullopt, "   ", " 보드 파일.py "};
    for (const auto &Answer : Answers) {
        if (Answer)
            Chooser.Answer(*Answer);
        else
            Chooser.Cancel();
        Deliver("OpenBoardFile");
    }
    ASSERT_EQ(Chooser.Requests().size(), std::size(Answers));
    EXPECT_EQ(Chooser.Requests()[0].Kind, TFileChooser::TKind::Text);
    EXPECT_EQ(Chooser.Requests()[0].Caption, "Enter the name of the board's file to open.");
    EXPECT_TRUE(
        WaitUntil([&] { return Recorder.Values("View", "Filename") == std::vector<std::string>{"보드 파일.py"}; }));
    TSerial::Obj().Close();
}

// Upload asks for a name and turns it into a stem plus .py. Blanks or dots alone count as empty.
// Characters outside letters, digits, _, - and . are refused, and the notice quotes the .py form.
// The board library's own module name is reserved. A cancel shows no notice at all.
TEST_F(EditorWindow, UploadNameRules)
{
    TBoardPty Pty;
    Pty.SetEcho(true);
    TSerial::Obj().Connect("/connect " + Pty.Name());
    ASSERT_TRUE(TSerial::Obj().Connected()) << TSerial::Obj().LastError();
    TNamedShareMemory::Write("editor.filename", "hello_kr.py");
    TNamedShareMemory::Write("editor.text", "print(1)\n");

    // nullptr Message marks the cancel case, which must add no notice.
    const struct {
        std::optional<std::string> Answer;
        const char *Message;
    } Refused[] = {
        {std::nullopt, nullptr},
        {"   ", "The file name is empty, so nothing was saved on the board."},
        {" ... ", "The file name is empty, so nothing was saved on the board."},
        {"it's mine.txt",
         "Use a file name made of letters, digits, \"_\", \"-\" and \".\" (for example blink.py). Nothing was saved on "
         "the board: it's mine.py"},
        {"vemto", "vemto.py belongs to the board library. Please choose another name."},
    };
    for (const auto &Case : Refused) {
        if (Case.Answer)
            Chooser.Answer(*Case.Answer);
        else
            Chooser.Cancel();
        const std::size_t Before = Messages().size();
        Deliver("UploadEditor");
        if (Case.Message) {
            ASSERT_EQ(Messages().size(), Before + 1);
            EXPECT_EQ(Messages().back(), Case.Message);
        } else {
            EXPECT_EQ(Messages().size(), Before) << "a cancelled name box says nothing";
        }
    }
    // Every refused round, including the cancel, asked exactly once.
    ASSERT_EQ(Chooser.Requests().size(), std::size(Refused));
    EXPECT_EQ(Chooser.Requests()[0].Kind, TFileChooser::TKind::Text);
    EXPECT_EQ(Chooser.Requests()[0].Caption, "Enter the file name.");
    EXPECT_EQ(Chooser.Requests()[0].Prompt, "File name");
    // The box offers the name the page gave the program.
    EXPECT_EQ(Chooser.Requests()[0].Text, "hello_kr.py");

    // The trimmed answer "blink.txt" becomes the editor's file name, but the board receives
    // "blink.py". The names refused earlier must never have reached the board.
    Chooser.Answer("  blink.txt ");
    Deliver("UploadEditor");
    EXPECT_EQ(Editor.Filename(), "blink.txt");
    EXPECT_TRUE(WaitUntil([&] { return Pty.Received().find("blink.py") != std::string::npos; }));
    for (const char *Name : {"mine.py", "vemto.py", "...py"})
        EXPECT_EQ(Pty.Received().find(Name), std::string::npos) << Name;
    TSerial::Obj().Close();
}
