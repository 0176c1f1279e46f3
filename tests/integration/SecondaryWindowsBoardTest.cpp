#include <gtest/gtest.h>

#include <QWebEnginePage>
#include <QWebEngineView>

#include "PageToBoardFixture.h"
#include "common/ChooserAnswers.h"
#include "common/Wait.h"
#include "core/Core.h"
#include "core/MultiLanguage.h"
#include "support/NamedShareMemory.h"
#include "web/WebPage.h"
#include "web/fmEditor.h"
#include "web/fmMessage.h"
#include "web/fmSimulation.h"
#include "web/frWeb.h"

namespace {

// The main window with the editor, simulation and notice windows beside a simulated board that
// has the board library on its flash.
class SecondaryWindowsBoard : public PageToBoardFixture
{
protected:
    std::map<std::string, std::string> BoardFiles() const override
    {
        return {{"boot.py", LibraryFile("boot.py")},
                {"vemto.py", LibraryFile("vemto.py")},
                {"blink.py", "from vemto import led\nled(2, 1)  # 켜기\nprint('on')\n"}};
    }

    QVariant Simulated(const QString &AScript) { return In(*Simulation.Chromium()->page(), AScript); }

    QVariant In(QWebEnginePage &APage, const QString &AScript)
    {
        QVariant Result;
        bool Done = false;
        APage.runJavaScript(AScript, [&](const QVariant &AValue) {
            Result = AValue;
            Done = true;
        });
        WaitUntil([&] { return Done; }, TimeOutMs);
        return Result;
    }

    // Shows the editor window with the program AText named AName, as the pages do.
    QWebEnginePage *ShowEditor(const std::string &AName, const std::string &AText)
    {
        TNamedShareMemory::Write("editor.filename", AName);
        TNamedShareMemory::Write("editor.text", AText);
        Page("App.run_cmd('Code=ShowEditor')");
        if (!WaitUntil([&] { return Editor.isVisible() && Editor.frWeb().Page(); }, TimeOutMs))
            return nullptr;
        QWebEnginePage *Shown = Editor.frWeb().Page();
        return WaitForEditorTitle(AName) ? Shown : nullptr;
    }

    bool WaitForEditorTitle(const std::string &AName)
    {
        return WaitUntil([&] { return Editor.frWeb().Page()->title() == QString::fromStdString(AName) + " - Editor"; },
                         TimeOutMs);
    }

    // The editor's text, with the board's line ends made LF, once it holds AText.
    std::string EditorText(const std::string &AText)
    {
        Editor.frWeb().Page()->runJavaScript("save_text()", [](const QVariant &) {});
        WaitUntil([&] { return TNamedShareMemory::Read("editor.text").find(AText) != std::string::npos; }, TimeOutMs);
        std::string Shown = TNamedShareMemory::Read("editor.text");
        std::erase(Shown, '\r');
        return Shown;
    }

    TfmSimulation Simulation{&Window()};
    TfmMessage Message{&Window()};
    TfmEditor Editor;
    TChooserAnswers Chooser;
};

} // namespace

TEST_F(SecondaryWindowsBoard, TheSimulatedLedFollowsTheBoardProgram)
{
    ConnectFromPage();
    Page("App.run_cmd('Code=ShowSimulation/Page=Toru')");
    ASSERT_TRUE(WaitUntil([&] { return Simulation.Chromium() != nullptr; }, TimeOutMs));
    ASSERT_TRUE(WaitUntil([&] { return Simulated("typeof VemtoSim").toString() == "object"; }, TimeOutMs));

    Page("App.run_code(" + JsString("from vemto import led, pwm\nled(2, 1)\npwm(4, 1023)") + ")");
    EXPECT_TRUE(WaitUntil([&] { return Simulated("VemtoSim.state(2).brightness").toDouble() == 1.0; }, TimeOutMs))
        << TerminalText();
    EXPECT_TRUE(WaitUntil([&] { return Simulated("VemtoSim.state(4).brightness").toDouble() == 1.0; }, TimeOutMs));
    EXPECT_EQ(TerminalText().find("### System.Line."), std::string::npos) << "the board's calls are not shown";

    Page("App.run_code(" + JsString("from vemto import led\nled(2, 0)") + ")");
    EXPECT_TRUE(WaitUntil([&] { return Simulated("VemtoSim.state(2).brightness").toDouble() == 0.0; }, TimeOutMs));

    // A program that prints its own script for the simulation has it shown, not run.
    Simulated("window.hacked = 0");
    const std::string Hostile = "from vemto import run_js\nrun_js('VemtoSim.led(2, 1); window.hacked = 1')\n"
                                "run_js('window.hacked = 1')";
    Page("App.run_code(" + JsString(Hostile) + ")");
    EXPECT_TRUE(WaitForTerminal("### System.Line.RunJS: window.hacked = 1")) << TerminalText();
    EXPECT_NE(TerminalText().find("### System.Line.RunJS: VemtoSim.led(2, 1); window.hacked = 1"), std::string::npos);
    EXPECT_EQ(Simulated("window.hacked").toInt(), 0);
    EXPECT_EQ(Simulated("VemtoSim.state(2).brightness").toDouble(), 0.0);
}

TEST_F(SecondaryWindowsBoard, UploadEditorStoresTheProgramExactly)
{
    ConnectFromPage();
    // Quotes of both kinds, "#" inside strings, backslashes, tabs (leading and inside a string)
    // and Korean.
    const std::string Program = "title = \"한글: '따옴표' # 아님\"\n"
                                "text = 'a # not a comment, \\'quoted\\''\n"
                                "path = 'C:\\\\temp\\\\new\\\\'\n"
                                "for i in range(2):\n"
                                "\tprint(\"tab\there\", i, '#', text, \"\t\")\n"
                                "print(\"끝\", path)\n";
    TNamedShareMemory::Write("editor.text", Program);
    Chooser.Answer("prog.txt");
    Page("App.run_cmd('Code=UploadEditor')");
    EXPECT_TRUE(WaitUntil(
        [&] { return Board().FlashFileExists("prog.py") && Board().ReadFlashFile("prog.py") == Program; }, TimeOutMs))
        << Board().ReadFlashFile("prog.py");
    ExpectAlive("after the upload");
}

// Save to board ends with the board's word that the file is there: the editor says where it
// went, the program counts as saved and the terminal says it too.
TEST_F(SecondaryWindowsBoard, SaveToBoardSaysWhereTheFileWent)
{
    ConnectFromPage();
    QWebEnginePage *const Shown = ShowEditor("hello.py", "print('안녕')\n");
    ASSERT_NE(Shown, nullptr);
    QWebEnginePage &EditorPage = *Shown;
    const auto Text = [&](const char *AId) {
        return In(EditorPage, QString("document.getElementById('%1').textContent").arg(AId)).toString().toStdString();
    };
    Chooser.Answer("greeting");
    In(EditorPage, "document.querySelector('[data-action=saveBoard]').click()");
    EXPECT_TRUE(WaitUntil([&] { return Text("status") == "Saved on the board as greeting.py."; }, TimeOutMs))
        << Text("status");
    // The name box offered the program's name, and the program goes by the name it got.
    ASSERT_EQ(Chooser.Requests().size(), 1u);
    EXPECT_EQ(Chooser.Requests()[0].Text, "hello.py");
    EXPECT_EQ(Text("filename"), "greeting.py");
    EXPECT_TRUE(WaitForEditorTitle("greeting.py")) << EditorPage.title().toStdString();
    EXPECT_EQ(Text("modified"), "");
    EXPECT_EQ(Board().ReadFlashFile("greeting.py"), "print('안녕')\n");
    EXPECT_TRUE(WaitForTerminal(FillPlaces(GetLanguageString("FileSavedToBoard"), {"greeting.py"}))) << TerminalText();
}

TEST_F(SecondaryWindowsBoard, AFileViewedOnTheBoardOpensInTheEditor)
{
    ConnectFromPage();
    Page("App.run_cmd(" + JsString("Code=Input/Text=\\view blink.py") + ")");
    ASSERT_TRUE(WaitUntil([&] { return Editor.isVisible() && Editor.frWeb().Page(); }, TimeOutMs)) << TerminalText();
    ASSERT_TRUE(WaitForEditorTitle("blink.py"));
    EXPECT_EQ(EditorText("print('on')"), Board().ReadFlashFile("blink.py"));
}

// Open from board asks for a name and shows the board's file in the editor; a name the board
// has no file of leaves the editor's program as it is and the terminal says why.
TEST_F(SecondaryWindowsBoard, TheEditorOpensAFileOfTheBoard)
{
    ConnectFromPage();
    QWebEnginePage *const Shown = ShowEditor("mine.py", "x = 1\n");
    ASSERT_NE(Shown, nullptr);
    QWebEnginePage &EditorPage = *Shown;
    const auto Status = [&] {
        return In(EditorPage, "document.getElementById('status').textContent").toString().toStdString();
    };

    Chooser.Answer(" missing ");
    In(EditorPage, "document.querySelector('[data-action=openBoard]').click()");
    EXPECT_TRUE(WaitUntil([&] { return Status().starts_with("The board was asked for missing."); }, TimeOutMs))
        << Status();
    EXPECT_TRUE(WaitForTerminal(FillPlaces(GetLanguageString("BoardFileMissing"), {"missing.py"}))) << TerminalText();
    EXPECT_EQ(TerminalText().find("Traceback"), std::string::npos) << TerminalText();
    EXPECT_EQ(EditorPage.title(), "mine.py - Editor");

    Chooser.Answer("blink");
    In(EditorPage, "document.querySelector('[data-action=openBoard]').click()");
    ASSERT_TRUE(WaitForEditorTitle("blink.py")) << TerminalText();
    EXPECT_EQ(EditorText("print('on')"), Board().ReadFlashFile("blink.py"));
    EXPECT_EQ(Chooser.Requests().size(), 2u);
}

TEST_F(SecondaryWindowsBoard, ABoardThatGoesAwayShowsTheNotice)
{
    ConnectFromPage();
    Board().Stop();
    // Sending is what finds the board gone.
    Page("App.run_cmd('Code=Input/Text=print(1)')");
    EXPECT_TRUE(WaitUntil([&] { return Message.isVisible(); }, TimeOutMs));
}

TEST_F(SecondaryWindowsBoard, TheEditorRunsItsProgramAndShowsOnlyItsOwnError)
{
    ConnectFromPage();
    TNamedShareMemory::Write("editor.filename", "sum.py");
    TNamedShareMemory::Write("editor.text", "print('총', 6 * 7)\nprint(total)\n");
    Page("App.run_cmd('Code=ShowEditor')");
    ASSERT_TRUE(WaitUntil([&] { return Editor.isVisible() && Editor.frWeb().Page(); }, TimeOutMs));
    QWebEnginePage &EditorPage = *Editor.frWeb().Page();
    ASSERT_TRUE(WaitUntil([&] { return EditorPage.title() == "sum.py - Editor"; }, TimeOutMs));
    const auto Status = [&] {
        return In(EditorPage, "document.getElementById('status').textContent").toString().toStdString();
    };
    In(EditorPage, "document.querySelector('[data-action=run]').click()");
    EXPECT_TRUE(WaitUntil([&] { return TerminalText().find("총 42") != std::string::npos; }, TimeOutMs))
        << TerminalText();
    EXPECT_TRUE(WaitUntil([&] { return Status().starts_with("Line 2: NameError"); }, TimeOutMs)) << Status();
    EXPECT_EQ(In(EditorPage, "document.querySelector('.cm-vemto-error').textContent").toString(), "print(total)");

    // A program sent from another window is not the editor's to explain.
    Page("App.run_code('print(elsewhere)')");
    EXPECT_TRUE(WaitForTerminal("name 'elsewhere'")) << TerminalText();
    ExpectAlive("after the other program");
    EXPECT_EQ(Status().find("elsewhere"), std::string::npos) << Status();
}
