/*
 * Loads lesson pages from the program folder into a web frame, with the code editor, simulation
 * and image editor windows alongside, and clicks lesson buttons by script. Open prepares the
 * frame, loads a page of the given folder and waits for buttons. Click finds a button by caption
 * inside the lab for one file name. Each test then waits for the window or recorded message that
 * button should produce.
 */
#include <gtest/gtest.h>

#include <QUrl>
#include <QWebEnginePage>
#include <memory>

#include "WindowTestSupport.h"
#include "common/Wait.h"
#include "support/NamedShareMemory.h"
#include "web/WebPage.h"
#include "web/fmEditor.h"
#include "web/fmSVG.h"
#include "web/fmSimulation.h"
#include "web/frWeb.h"

// A lesson page of the program folder with the editor and simulation windows beside it.
class LessonButtons : public TWindowsTest
{
protected:
    // Prepare runs before load, and the wait below lets Click find buttons that appear only after
    // the page has loaded.
    void Open(const std::string &AFolder, const QString &APage = "lesson-blink.html")
    {
        Lesson->Prepare();
        Lesson->Page()->load(
            QUrl::fromLocalFile(VEMTO_PROGRAM_DIR "/VemtoCode/" + QString::fromStdString(AFolder) + "/" + APage));
        ASSERT_TRUE(
            WaitUntil([&] { return Run("document.querySelectorAll('main button').length > 0").toBool(); }, 30000));
    }
    QVariant Run(const QString &AScript) { return RunScript(*Lesson->Page(), AScript); }
    // Clicks the button with that caption in the lab with that file name.
    void Click(const QString &AFile, const QString &ACaption)
    {
        // One script finds the lab by data-file and the button by exact text, and returns false
        // when no button matched, which fails with the caption. Both names are pasted between
        // single quotes, so neither may contain one.
        ASSERT_TRUE(Run("(() => { const lab = [...document.querySelectorAll('[data-lab]')]"
                        ".find((l) => l.dataset.file === '"
                        + AFile
                        + "');"
                          "const button = [...lab.querySelectorAll('button')]"
                          ".find((b) => b.textContent === '"
                        + ACaption
                        + "');"
                          "if (!button) return false; button.click(); return true; })()")
                        .toBool())
            << ACaption.toStdString();
    }

    std::unique_ptr<TfrWeb> Lesson = std::make_unique<TfrWeb>();
    TfmEditor Editor;
    TfmSimulation Simulation;
    TfmSVG ImageEditor;
};

// The editor's title must carry the lab's file name, and the text the editor saves must equal the
// lab's code lines joined with newlines, such as one containing the Pin setup.
TEST_F(LessonButtons, OpenInEditorShowsTheLessonCodeUnderItsFileName)
{
    Open("English-Toru");
    Click("blink.py", "Open in editor");
    ASSERT_TRUE(WaitUntil([&] { return Editor.isVisible(); }, 30000));
    ASSERT_TRUE(WaitForTitle(*Editor.frWeb().Page(), "blink.py - Editor"));
    const std::string Code = Run("[...document.querySelectorAll('[data-lab][data-file=\"blink.py\"] .cm-line')]"
                                 ".map((line) => line.textContent).join('\\n')")
                                 .toString()
                                 .toStdString();
    EXPECT_NE(Code.find("led = Pin(2, Pin.OUT)"), std::string::npos);
    RunScript(*Editor.frWeb().Page(), "save_text()");
    EXPECT_EQ(TNamedShareMemory::Read("editor.text"), Code);
}

// The Korean lesson's simulation button opens the window and its browser on the board's simulation
// page.
TEST_F(LessonButtons, ShowSimulationOpensTheBoardPicture)
{
    Open("Korean-Toru");
    Click("sim_blink.py", "시뮬레이션 보기");
    ASSERT_TRUE(WaitUntil([&] { return Simulation.isVisible() && Simulation.Chromium(); }, 30000));
    EXPECT_TRUE(Simulation.PageURL().ends_with("common/simulation/Toru/index.html"));
}

// Board state is pushed into the page. With none, the lab shows a message starting "No board" and
// no Input is sent. Once connected, the name "blink" goes out once as "/view blink.py". A name
// with a space is marked as an error and sends nothing more.
TEST_F(LessonButtons, OpenFromBoardAsksTheBoardToShowTheFile)
{
    Open("English-Toru");
    Run("Vemto.receive({Code: 'BoardState', State: 'none'})");
    const QString Lab = "document.querySelector('[data-lab][data-file=\"main.py\"]')";
    Run(Lab + ".querySelector('input.file-name').value = 'blink'");
    Click("main.py", "Open from board");
    EXPECT_TRUE(Run(Lab + ".querySelector('.lab-message').textContent").toString().startsWith("No board"))
        << "without a board nothing is asked";
    EXPECT_TRUE(Recorder.Values("Input", "Text").empty());

    Run("Vemto.receive({Code: 'BoardState', State: 'connected', Port: '/dev/ttyUSB0'})");
    Click("main.py", "Open from board");
    EXPECT_TRUE(
        WaitUntil([&] { return Recorder.Values("Input", "Text") == std::vector<std::string>{"/view blink.py"}; }));
    Run(Lab + ".querySelector('input.file-name').value = 'two words'");
    Click("main.py", "Open from board");
    EXPECT_TRUE(Run(Lab + ".querySelector('.lab-message').className").toString().contains("error"));
    EXPECT_EQ(Recorder.Values("Input", "Text").size(), 1u);
}

// Buttons found by their Korean captions on the home page open the image editor and then the code
// editor.
TEST_F(LessonButtons, TheHomePageOpensTheEditorAndTheImageEditor)
{
    Open("Korean-Toru", "index.html");
    Run("[...document.querySelectorAll('button')].find((b) => b.textContent === '이미지 편집기').click()");
    EXPECT_TRUE(WaitUntil([&] { return ImageEditor.isVisible(); }, 30000));
    Run("[...document.querySelectorAll('button')].find((b) => b.textContent === '코드 편집기').click()");
    EXPECT_TRUE(WaitUntil([&] { return Editor.isVisible(); }, 30000));
}
