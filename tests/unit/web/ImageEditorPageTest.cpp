/*
 * Loads the real image editor page into a TfmSVG window and drives it by script. SetUp shows the
 * window through the hub and polls until the editor's canvas object exists. Tests then click the
 * page's own Save and Open buttons. They check that the drawing passes through the file chooser
 * and the svg.* slots with its Hangul text intact.
 */
#include <gtest/gtest.h>

#include <QWebEnginePage>

#include "WindowTestSupport.h"
#include "common/Wait.h"
#include "support/NamedShareMemory.h"
#include "web/WebPage.h"
#include "web/fmSVG.h"
#include "web/frWeb.h"

// The image editor window with its real page from the program folder, working without a network.
class ImageEditorPage : public TWindowsTest
{
protected:
    void SetUp() override
    {
        TWindowsTest::SetUp();
        Deliver("ShowImageEditor");
        ASSERT_TRUE(Window.isVisible());
        // Polls up to 30 s for svgEditor and its canvas; before then, scripts run by the tests
        // would find no editor.
        ASSERT_TRUE(WaitUntil([&] { return Run("!!(window.svgEditor && svgEditor.svgCanvas)").toBool(); }, 30000));
    }

    QWebEnginePage &Page() { return *Window.frWeb().Page(); }
    QVariant Run(const QString &AScript) { return RunScript(Page(), AScript); }

    TfmSVG Window;
};

TEST_F(ImageEditorPage, ComesFromTheProgramFolder)
{
    EXPECT_TRUE(Page().url().isLocalFile());
    EXPECT_TRUE(Page().url().toString().endsWith("ImageEditor/index.html?language=English"));
    EXPECT_EQ(Run("document.getElementById('save').textContent").toString(), "Save to computer");
    EXPECT_GT(Run("document.querySelectorAll('#tools_left *').length").toInt(), 0) << "the drawing tools are there";
}

// Loads a drawing with a rectangle and Hangul text and checks the text was laid out wider than 20
// units. It then clicks Save. The written file must equal svg.text, keep both elements, and the
// page's name label must show the chosen name.
TEST_F(ImageEditorPage, SaveHandsTheDrawingWithKoreanTextToTheSaveDialog)
{
    Run("svgEditor.loadSvgString('<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">"
        "<rect x=\"10\" y=\"10\" width=\"50\" height=\"30\" fill=\"#ff0000\"/>"
        "<text id=\"greeting\" x=\"10\" y=\"80\" font-size=\"24\">안녕 그림</text></svg>')");
    ASSERT_TRUE(WaitUntil([&] { return Run("!!document.querySelector('#svgcontent text')").toBool(); }));
    EXPECT_GT(Run("document.querySelector('#svgcontent text').getBBox().width").toDouble(), 20.0);

    Chooser.Answer(TempFile("그림.svg"));
    Run("document.getElementById('save').click()");
    // FileText gives "<missing>" while the file does not exist, so this waits for the save to
    // finish.
    ASSERT_TRUE(WaitUntil([&] { return FileText(TempFile("그림.svg")) != "<missing>"; }, 30000));
    ASSERT_EQ(Chooser.Requests().size(), 1u);
    EXPECT_EQ(Chooser.Requests()[0].Filter, "SVG|*.svg|All|*.*");
    const std::string Saved = FileText(TempFile("그림.svg"));
    EXPECT_EQ(Saved, TNamedShareMemory::Read("svg.text"));
    EXPECT_NE(Saved.find("안녕 그림"), std::string::npos);
    EXPECT_NE(Saved.find("<rect"), std::string::npos);
    EXPECT_TRUE(WaitUntil([&] { return Run("document.getElementById('name').textContent").toString() == "그림.svg"; }));
}

// The page's Open button must take the chooser's answer, draw its circle on the canvas and name
// the file in the status line.
TEST_F(ImageEditorPage, OpenBringsAPictureOfTheComputer)
{
    WriteTempFile("star.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
                              "<circle id=\"sun\" cx=\"50\" cy=\"50\" r=\"20\" fill=\"#ffcc00\"/></svg>");
    Chooser.Answer(TempFile("star.svg"));
    Run("document.getElementById('open').click()");
    EXPECT_TRUE(WaitUntil([&] { return Run("!!document.querySelector('#svgcontent circle')").toBool(); }, 30000));
    EXPECT_TRUE(WaitUntil(
        [&] { return Run("document.getElementById('status').textContent").toString() == "Opened star.svg."; }));
}
