/*
 * Tests the block coding editor window and the block game page window by sending them messages and
 * driving them, then reading what they show or save. Messages travel through the core view's
 * asynchronous broadcast, as the hub would deliver them, so each test waits on the Qt event loop
 * with WaitUntil or ProcessEventsFor before checking. Window placement is read back from the form
 * position file in the settings folder with ReadIniInt. For the block game window, a fixture
 * routes the page's JavaScript calls to the same broadcast and closes any open instance after each
 * test. Page state is read by running scripts in the web view through PageScript.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include "BlockProgramFolder.h"
#include "BlockTree.h"
#include "blocks/fmBlockCoding.h"
#include "blocks/fmVemtoBlock.h"
#include "blocks/frBlockCoding.h"
#include "common/ChooserAnswers.h"
#include "common/HubRecorder.h"
#include "common/VemtoBlockPage.h"
#include "common/Wait.h"
#include "core/Core.h"
#include "core/Disk.h"
#include "core/JavaScript.h"
#include "core/JsonData.h"
#include "skin/FormUtils.h"
#include "web/frWeb.h"

namespace {

// The broadcast is asynchronous, so nothing has happened when this returns; callers wait for the
// effect afterwards.
void Post(const std::string &AText)
{
    TCore::Obj().View().AsyncBroadcast(AText);
}

// A "BlockCoding" message with an ID shows the hidden window with that lesson's block set. A later
// "Refresh" leaves it open, and after Close a second message shows both the window and its frame
// again.
TEST(fmBlockCoding, ABlockCodingMessageOpensTheLessonsBlocks)
{
    TBlockProgramFolder Program;
    // The set holds two entries, of Type 0 and Type 1, so the canvas is expected to hold two loose
    // blocks.
    Program.Write("VemtoCode/English-Toru/blockcodes/blink.json", R"j([{"Type":0,"Codes":"a = 1"},{"Type":1}])j");
    TfmBlockCoding Window;
    // The window starts hidden, so its becoming visible can only come from the posted message.
    ASSERT_TRUE(Window.isHidden());
    Post(R"j({"Code":"BlockCoding","ID":"blink"})j");
    ASSERT_TRUE(WaitUntil([&] { return Window.isVisible(); }));
    EXPECT_EQ(LooseBlocks(Window.Frame().BlockCoding().BlockScreen()).size(), 2u);
    EXPECT_GE(Window.width(), 1024);
    EXPECT_GE(Window.height(), 768);
    EXPECT_EQ(Window.windowTitle(), "Block Coding");

    // The board's banner also sends "Refresh": the editor stays open.
    Post(R"j({"Code":"Refresh"})j");
    // There is no event to wait for when the window stays open, so a fixed 50 ms lets the
    // "Refresh" message be handled before visibility is checked.
    ProcessEventsFor(50);
    EXPECT_TRUE(Window.isVisible());

    // Close hides the frame inside the window, so after the window is reopened the frame must be
    // checked as well as the window.
    Window.Frame().btCloseClick();
    EXPECT_TRUE(WaitUntil([&] { return Window.isHidden(); }));

    Post(R"j({"Code":"BlockCoding","ID":"blink"})j");
    ASSERT_TRUE(WaitUntil([&] { return Window.isVisible(); }));
    EXPECT_FALSE(Window.Frame().isHidden());
}

// Each message gets a new, shown window, so the second case does not depend on what the first one
// did.
TEST(fmBlockCoding, TerminateAndShutdownCloseTheWindow)
{
    TBlockProgramFolder Program;
    for (const char *Message : {R"j({"Code":"Terminate","Msg":"x"})j", R"j({"Code":"Finalize"})j"}) {
        SCOPED_TRACE(Message);
        TfmBlockCoding Window;
        Window.show();
        Post(Message);
        EXPECT_TRUE(WaitUntil([&] { return Window.isHidden(); }));
    }
}

// A window reduced below its design size keeps the placement stored before.
TEST(fmBlockCoding, PlacementIsKeptOnlyFromAFullSizedWindow)
{
    // First run: placement 40,30 at 1100x800 is stored on close. Second run: it is restored, then
    // the window shrinks to 900x600, below the design size, and closes. Third run: it still opens
    // at 1100x800, and the stored Width stays 1100.
    TBlockProgramFolder Program;
    {
        TfmBlockCoding Window;
        Window.show();
        Window.setGeometry(40, 30, 1100, 800);
        Window.close();
    }
    {
        TfmBlockCoding Window;
        Window.show();
        EXPECT_EQ(Window.geometry(), QRect(40, 30, 1100, 800));
        Window.setGeometry(10, 10, 900, 600);
        Window.close();
    }
    TfmBlockCoding Window;
    Window.show();
    EXPECT_EQ(Window.geometry(), QRect(40, 30, 1100, 800));
    // Placement lives in the form position file of the settings folder, in a section named after
    // the form.
    const std::string File = GetFormPositionFile(GetSettingsFolder());
    EXPECT_EQ(ReadIniInt(File, "fmBlockCoding", "Width", 0), 1100);
}

// The title the desktop shows (taskbar, window switcher) is the window's title in the
// interface language, and follows a change of language.
TEST(fmBlockCoding, TheDesktopShowsTheTitleInTheInterfaceLanguage)
{
    // The program folder points at the build's program directory, so the real Korean language
    // files are read.
    TBlockProgramFolder Program("Korean", "Toru", VEMTO_PROGRAM_DIR "/");
    TfmBlockCoding Window;
    // Before show the title is still the untranslated caption; it is translated only once the
    // window is shown.
    EXPECT_EQ(Window.windowTitle(), "BlockCoding");
    Window.show();
    EXPECT_EQ(Window.windowTitle(), "블록 코딩");
    TJsonData English(R"j({"Code":"SetCountry","Country":"Select","Language":"English"})j");
    // The SetCountry handler applies the language from the message and retitles the window at
    // once.
    Window.rp_SetCountry(English);
    EXPECT_EQ(Window.windowTitle(), "Block Coding");
}

// A moved or resized window is saved a moment later, so a run ended without closing it (the
// system ending the program) keeps the placement too.
TEST(fmBlockCoding, PlacementIsSavedWhenItChanges)
{
    TBlockProgramFolder Program;
    const std::string File = GetFormPositionFile(GetSettingsFolder());
    // Each value reads as -1 when its key is missing, so a placement that has not been written yet
    // cannot equal a real rectangle.
    const auto Saved = [&] {
        return QRect(ReadIniInt(File, "fmBlockCoding", "Left", -1), ReadIniInt(File, "fmBlockCoding", "Top", -1),
                     ReadIniInt(File, "fmBlockCoding", "Width", -1), ReadIniInt(File, "fmBlockCoding", "Height", -1));
    };
    {
        // This window is never closed, only destroyed when the scope ends, as in a run the system
        // ends. So what the next window finds must have been saved while this one was open.
        auto Window = std::make_unique<TfmBlockCoding>();
        Window->show();
        // Each change is saved only after a delay, so the test waits until the file holds the new
        // values instead of checking at once.
        Window->setGeometry(60, 50, 1150, 820);
        EXPECT_TRUE(WaitUntil([&] { return Saved() == QRect(60, 50, 1150, 820); }))
            << Saved().x() << "," << Saved().width();
        Window->move(70, 55);
        EXPECT_TRUE(WaitUntil([&] { return Saved() == QRect(70, 55, 1150, 820); }));
        // Made smaller than its design size, the window keeps what was saved.
        Window->resize(900, 600);
        // The wait is 200 ms longer than the save delay, so a pending save of the 900x600 size
        // would already have been written if one had been made.
        ProcessEventsFor(TSkinnedForm::SaveDelayMs + 200);
        EXPECT_EQ(Saved(), QRect(70, 55, 1150, 820));
        // A size of 1100x800 is not below the design size, so this change is saved again.
        Window->resize(1100, 800);
        EXPECT_TRUE(WaitUntil([&] { return Saved() == QRect(70, 55, 1100, 800); }));
    }
    TfmBlockCoding Window;
    Window.show();
    // A new window opens where the last save put it, not where the first setGeometry put it.
    EXPECT_EQ(Window.geometry(), QRect(70, 55, 1100, 800));
}

// The block game page as the program folder of the build holds it.
class fmVemtoBlock : public ::testing::Test
{
protected:
    // The page's calls reach the hub as the main window would put them there.
    void SetUp() override
    {
        // Without this receiver, the page's calls (Run, Save, Open) would not reach the hub, and
        // the recorder and chooser answers used below would see nothing.
        TJavaScript::Obj().SetReceiver([](const std::string &AText) { TCore::Obj().View().AsyncBroadcast(AText); });
    }

    void TearDown() override
    {
        // The receiver is cleared first, so a closing page cannot call into a test that has ended.
        // Events are then processed so the closed window is freed before the next test asks for
        // the instance.
        TJavaScript::Obj().SetReceiver(nullptr);
        if (TfmVemtoBlock *Window = TfmVemtoBlock::Instance())
            Window->close();
        ProcessEventsFor(10);
    }

    // Opens the window and waits for the page to be ready.
    TfmVemtoBlock &Open()
    {
        // OpenVemtoBlock returns null when the page does not report ready within 30 s; the failure
        // is recorded here.
        TfmVemtoBlock *Window = OpenVemtoBlock();
        EXPECT_TRUE(Window);
        return *Window;
    }

    static QVariant Script(TfmVemtoBlock &AWindow, const QString &AScript) { return PageScript(AWindow, AScript); }

    // English with the Toru board, using the real page from the build's program directory. A test
    // that makes another program folder, such as the Korean one, changes the language for the rest
    // of that test.
    TBlockProgramFolder Program{"English", "Toru", VEMTO_PROGRAM_DIR "/"};
};

// The page's lang attribute, the Run button's text and the page address's language query all
// follow the interface language. Reopening after the language changes loads the page again in the
// new language.
TEST_F(fmVemtoBlock, ThePageLoadsInTheInterfaceLanguage)
{
    TfmVemtoBlock &Window = Open();
    EXPECT_EQ(Script(Window, "document.documentElement.lang").toString(), "en");
    EXPECT_EQ(Script(Window, "document.getElementById('run').textContent").toString(), "Run");
    EXPECT_NE(TfmVemtoBlock::PageAddress().find("VemtoBlock/VemtoBlock.html?language=English"), std::string::npos);
    Window.close();

    // This second folder switches the interface to Korean while the fixture's folder still exists,
    // and the window is opened anew to load the page in Korean.
    TBlockProgramFolder Korean("Korean", "Toru", VEMTO_PROGRAM_DIR "/");
    TfmVemtoBlock &Again = Open();
    EXPECT_EQ(Script(Again, "document.documentElement.lang").toString(), "ko");
    EXPECT_EQ(Script(Again, "document.getElementById('run').textContent").toString(), "실행");
}

// The window's title and Blockly's own words, the names of the keys in its menus included,
// are in the interface language.
TEST_F(fmVemtoBlock, TheWindowAndItsMenusSpeakTheInterfaceLanguage)
{
    TBlockProgramFolder Korean("Korean", "Toru", VEMTO_PROGRAM_DIR "/");
    TfmVemtoBlock &Window = Open();
    EXPECT_EQ(Window.windowTitle(), "블록 게임");
    // The script returns the centre of the workspace element in page coordinates as a two-element
    // list, which serves as the click point.
    const QVariantList Centre =
        Script(Window, "(() => { const r = document.getElementById('workspace').getBoundingClientRect();"
                       " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
            .toList();
    ASSERT_EQ(Centre.size(), 2);
    // The right click goes to the view's focus proxy, which is the widget that takes input for the
    // web content, so Blockly opens its context menu there.
    QTest::mouseClick(Window.frWeb().Chromium()->focusProxy(), Qt::RightButton, Qt::NoModifier,
                      QPoint(Centre[0].toInt(), Centre[1].toInt()));
    const auto Shortcuts = [&] {
        return Script(Window, "[...document.querySelectorAll('.blocklyShortcut')].map(e => e.textContent).join('|')")
            .toString();
    };
    // The wait ends once the menu's shortcut labels contain "Z". Then the key name must be the
    // Korean one, and no English "Control" may remain.
    ASSERT_TRUE(WaitUntil([&] { return Shortcuts().contains("Z"); })) << Shortcuts().toStdString();
    EXPECT_TRUE(Shortcuts().contains("컨트롤 + Z")) << Shortcuts().toStdString();
    EXPECT_FALSE(Shortcuts().contains("Control")) << Shortcuts().toStdString();
    // The context menu's text must also contain the expected Korean menu word.
    EXPECT_TRUE(
        Script(Window, "document.querySelector('.blocklyContextMenu').textContent").toString().contains("되돌리기"));
    Window.close();
}

// Showing twice keeps one instance whose start timer runs at 1000 ms. Closing frees the window and
// clears the instance, and the next show makes a new window with its own running start timer.
TEST_F(fmVemtoBlock, ClosingFreesTheWindowAndTheNextOpeningLoadsThePageAnew)
{
    ShowVemtoBlock();
    // A QPointer turns null when its object is deleted, which is how the test sees that closing
    // frees the window rather than only hiding it.
    QPointer<TfmVemtoBlock> First = TfmVemtoBlock::Instance();
    ASSERT_TRUE(First);
    ShowVemtoBlock();
    EXPECT_EQ(TfmVemtoBlock::Instance(), First.data());
    QTimer *Start = First->findChild<QTimer *>("tmStart");
    ASSERT_TRUE(Start);
    EXPECT_TRUE(Start->isActive());
    EXPECT_EQ(Start->interval(), 1000);
    First->close();
    EXPECT_TRUE(WaitUntil([&] { return First.isNull(); }));
    EXPECT_EQ(TfmVemtoBlock::Instance(), nullptr);

    ShowVemtoBlock();
    QPointer<TfmVemtoBlock> Second = TfmVemtoBlock::Instance();
    ASSERT_TRUE(Second);
    EXPECT_TRUE(Second->findChild<QTimer *>("tmStart")->isActive());
}

TEST_F(fmVemtoBlock, TerminateAndShutdownCloseTheWindow)
{
    // Each message must close and free the instance, and the next loop pass shows a fresh one.
    for (const char *Message : {R"j({"Code":"Terminate","Msg":"x"})j", R"j({"Code":"Finalize"})j"}) {
        SCOPED_TRACE(Message);
        ShowVemtoBlock();
        QPointer<TfmVemtoBlock> Window = TfmVemtoBlock::Instance();
        ASSERT_TRUE(Window);
        Post(Message);
        EXPECT_TRUE(WaitUntil([&] { return Window.isNull(); }));
    }
}

// The workspace holds one LED block. Three saves answer the file dialog with a writable path, a
// cancel and a path in a missing folder. Each is checked by its status text, the dialog requests
// are checked, and the written file must equal the page's XML.
TEST_F(fmVemtoBlock, SavingWritesThePagesWorkWhereTheStudentChose)
{
    TfmVemtoBlock &Window = Open();
    QTemporaryDir Folder;
    const std::string Good = Folder.filePath("robot.xml").toStdString();
    const std::string Unwritable = Folder.filePath("no/such/folder/robot.xml").toStdString();
    ASSERT_TRUE(Script(Window,
                       "VemtoBlock.load('<xml xmlns=\"https://developers.google.com/blockly/xml\">"
                       "<block type=\"vemto_led\" x=\"10\" y=\"10\"><field name=\"STATE\">1</field></block></xml>')")
                    .toBool());
    const std::string Work = Script(Window, "VemtoBlock.xml()").toString().toStdString();
    ASSERT_NE(Work.find("vemto_led"), std::string::npos);
    // The chooser answers stand in for the student at the file dialog: each Answer or Cancel
    // serves the next request, and every request is recorded.
    TChooserAnswers Answers;
    const struct {
        const char *Name;
        std::optional<std::string> Answer;
        std::string Said;
    } Cases[] = {
        {"saved", Good, "Saved to " + Good},
        {"cancelled", std::nullopt, "Not saved."},
        {"folder that cannot be written", Unwritable,
         "Could not save to " + Unwritable + ". Choose another folder and save again."},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        if (Case.Answer)
            Answers.Answer(*Case.Answer);
        else
            Answers.Cancel();
        // The status is cleared before each click, so the wait cannot match text left by the
        // previous case.
        Script(Window, "document.getElementById('status').textContent = ''");
        ClickPage(Window, "save");
        EXPECT_TRUE(WaitUntil([&] {
            return Script(Window, "document.getElementById('status').textContent").toString().toStdString()
                   == Case.Said;
        })) << Script(Window, "document.getElementById('status').textContent").toString().toStdString();
    }
    // A cancelled dialog still counts as a request, so three clicks give three requests.
    ASSERT_EQ(Answers.Requests().size(), 3u);
    EXPECT_EQ(Answers.Requests()[0].Filter, "xml|*.xml|All|*.*");
    EXPECT_EQ(Answers.Requests()[0].DefaultExt, ".xml");
    // The dialog's owner must be the block game window itself.
    EXPECT_EQ(Answers.Requests()[0].Owner, &Window);
    QFile Written(QString::fromStdString(Good));
    ASSERT_TRUE(Written.open(QIODevice::ReadOnly));
    EXPECT_EQ(Written.readAll().toStdString(), Work);
    // The failed save must not leave a file behind.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Unwritable)));
}

// A workspace with a variable, an input, a two-times repeat, an LED, a sleep and a print turns
// into the expected Python. Its saved XML reloads to the same Python, and loads that fail return
// false and leave the workspace as it was.
TEST_F(fmVemtoBlock, ASavedWorkspaceReopensToTheSamePython)
{
    TfmVemtoBlock &Window = Open();
    const QString Work = R"j(<xml xmlns="https://developers.google.com/blockly/xml">
      <variables><variable id="n">name</variable></variables>
      <block type="variables_set" x="20" y="20"><field name="VAR" id="n">name</field>
        <value name="VALUE"><block type="vemto_input"><field name="AS">TEXT</field>
          <value name="PROMPT"><shadow type="text"><field name="TEXT">Who are you?</field></shadow></value></block></value>
        <next><block type="controls_repeat_ext"><value name="TIMES"><shadow type="math_number"><field name="NUM">2</field></shadow></value>
          <statement name="DO"><block type="vemto_led"><field name="STATE">1</field>
            <next><block type="vemto_sleep"><value name="SECONDS"><shadow type="math_number"><field name="NUM">0.1</field></shadow></value>
              <next><block type="vemto_print"><value name="VALUE"><block type="variables_get"><field name="VAR" id="n">name</field></block></value></block></next></block></next></block></statement>
        </block></next></block></xml>)j";
    // JsQuoted turns the XML into a JavaScript string literal, so quotes and line breaks in it
    // survive the script.
    ASSERT_TRUE(Script(Window, "VemtoBlock.load(" + JsQuoted(Work) + ")").toBool());
    const QString Python = Script(Window, "VemtoBlock.code()").toString();
    // The variable is first declared as None and the LED pin is set up once before the program
    // body; the repeat block becomes a for loop over range(2).
    EXPECT_EQ(Python.toStdString(), "from machine import Pin\n"
                                    "import time\n"
                                    "\n"
                                    "name = None\n"
                                    "\n"
                                    "led = Pin(2, Pin.OUT)\n"
                                    "\n"
                                    "\n"
                                    "name = input('Who are you?')\n"
                                    "for count in range(2):\n"
                                    "    led.value(1)\n"
                                    "    time.sleep(0.1)\n"
                                    "    print(name)\n");
    const QString Saved = Script(Window, "VemtoBlock.xml()").toString();
    ASSERT_TRUE(Script(Window, "VemtoBlock.load(" + JsQuoted(Saved) + ")").toBool());
    EXPECT_EQ(Script(Window, "VemtoBlock.code()").toString(), Python);
    // An unknown block type and text that is not XML both make load return false.
    EXPECT_FALSE(Script(Window, "VemtoBlock.load('<xml><block type=\"no_such_block\"/></xml>')").toBool());
    EXPECT_FALSE(Script(Window, "VemtoBlock.load('not xml at all')").toBool());
    // After the two failed loads, the code is still the one generated before them.
    EXPECT_EQ(Script(Window, "VemtoBlock.code()").toString(), Python);
}

// Without a board Run says what to do and sends nothing; the page hears when one connects.
TEST_F(fmVemtoBlock, RunWithoutABoardSaysSo)
{
    // The recorder collects hub messages by their code, so RunCode sends can be counted.
    THubRecorder Recorder;
    TfmVemtoBlock &Window = Open();
    ASSERT_TRUE(Script(Window,
                       "VemtoBlock.load('<xml xmlns=\"https://developers.google.com/blockly/xml\">"
                       "<block type=\"vemto_led\" x=\"10\" y=\"10\"><field name=\"STATE\">1</field></block></xml>')")
                    .toBool());
    // The page reports no board until a port is opened.
    ASSERT_TRUE(WaitUntil([&] { return Script(Window, "VemtoBlock.board() === false").toBool(); }));
    ClickPage(Window, "run");
    EXPECT_TRUE(WaitUntil([&] {
        return Script(Window, "document.getElementById('status').textContent")
            .toString()
            .startsWith("No board is connected");
    }));
    TJsonData Opened;
    // The port-opened handler is given empty data; only the event itself tells the page that a
    // board is there.
    Window.rp_PortOpened(Opened);
    ASSERT_TRUE(WaitUntil([&] { return Script(Window, "VemtoBlock.board() === true").toBool(); }));
    ClickPage(Window, "run");
    // The first Run, without a board, sent nothing, so the one RunCode recorded comes from the
    // second click.
    EXPECT_TRUE(WaitUntil([&] { return !Recorder.Texts("RunCode").empty(); }));
    EXPECT_EQ(Recorder.Texts("RunCode").size(), 1u);
}

// The student clicks Open and picks a file; a file that holds no block game leaves the blocks.
TEST_F(fmVemtoBlock, OpenReadsAFileTheStudentPicks)
{
    TfmVemtoBlock &Window = Open();
    // The workspace is emptied first, so the LED block can only come from the opened file.
    ASSERT_TRUE(
        Script(Window, "VemtoBlock.load('<xml xmlns=\"https://developers.google.com/blockly/xml\"></xml>')").toBool());
    QTemporaryDir Folder;
    const QString Saved = Folder.filePath("blink.xml");
    const QString Other = Folder.filePath("notes.xml");
    {
        QFile File(Saved);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(
            R"j(<xml xmlns="https://developers.google.com/blockly/xml"><block type="vemto_led" x="10" y="10"><field name="STATE">0</field></block></xml>)j");
        QFile Notes(Other);
        ASSERT_TRUE(Notes.open(QIODevice::WriteOnly));
        Notes.write("shopping list");
    }
    TChooserAnswers Answers;
    const struct {
        QString File;
        QString Said;
    } Cases[] = {{Saved, "Opened blink.xml"}, {Other, "This file holds no blocks of the block game: notes.xml"}};
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.File.toStdString());
        Answers.Answer(Case.File.toStdString());
        ClickPage(Window, "open");
        EXPECT_TRUE(WaitUntil([&] {
            return Script(Window, "document.getElementById('status').textContent").toString() == Case.Said;
        })) << Script(Window, "document.getElementById('status').textContent").toString().toStdString();
        // Both cases expect the same code: the first case loads it, and the second must leave it
        // in place.
        EXPECT_EQ(Script(Window, "VemtoBlock.code()").toString().toStdString(),
                  "from machine import Pin\n\nled = Pin(2, Pin.OUT)\n\n\nled.value(0)\n");
    }
    // One dialog request is made for each of the two clicks.
    ASSERT_EQ(Answers.Requests().size(), 2u);
    EXPECT_EQ(Answers.Requests()[0].Filter, "xml|*.xml|All|*.*");
}

// New asks in the page's own box, in the student's language, before the blocks go.
TEST_F(fmVemtoBlock, NewAsksInThePagesOwnBoxBeforeClearing)
{
    TfmVemtoBlock &Window = Open();
    ASSERT_TRUE(Script(Window,
                       "VemtoBlock.load('<xml xmlns=\"https://developers.google.com/blockly/xml\">"
                       "<block type=\"vemto_led\" x=\"10\" y=\"10\"><field name=\"STATE\">1</field></block></xml>')")
                    .toBool());
    const QString Python = Script(Window, "VemtoBlock.code()").toString();
    // Open, and painted a moment ago, so that a click lands on the box and not on what lay there.
    const auto Asking = [&] {
        if (!Script(Window, "document.getElementById('ask').open").toBool())
            return false;
        ProcessEventsFor(300);
        return true;
    };
    ClickPage(Window, "new");
    ASSERT_TRUE(WaitUntil(Asking));
    EXPECT_EQ(Script(Window, "document.querySelector('#ask p').textContent").toString(),
              "Remove every block from the workspace?");
    EXPECT_EQ(Script(Window, "document.getElementById('ask-yes').textContent").toString(), "Remove");
    // Answering no closes the box and keeps the blocks, so the code is unchanged.
    ClickPage(Window, "ask-no");
    EXPECT_TRUE(WaitUntil([&] { return !Script(Window, "document.getElementById('ask').open").toBool(); }));
    EXPECT_EQ(Script(Window, "VemtoBlock.code()").toString(), Python);

    ClickPage(Window, "new");
    ASSERT_TRUE(WaitUntil(Asking));
    ClickPage(Window, "ask-yes");
    // Answering yes removes every block, so the generated code is empty or only whitespace.
    EXPECT_TRUE(WaitUntil([&] { return Script(Window, "VemtoBlock.code()").toString().trimmed().isEmpty(); }));
}

// Files that would hold the page's renderer are refused before the XML reader sees them, with a
// message naming the file; the student's blocks stay.
TEST_F(fmVemtoBlock, OpenRefusesHostileFiles)
{
    // Each file is written and picked through Open. The refusal must name the file and give the
    // reason, the LED 1 workspace must keep its code, and loading the same text directly must also
    // return false.
    TfmVemtoBlock &Window = Open();
    const QString Blockly = R"j(<xml xmlns="https://developers.google.com/blockly/xml">)j";
    ASSERT_TRUE(
        Script(
            Window,
            "VemtoBlock.load("
                + JsQuoted(Blockly
                           + R"j(<block type="vemto_led" x="10" y="10"><field name="STATE">1</field></block></xml>)j")
                + ")")
            .toBool());
    const QString Python = Script(Window, "VemtoBlock.code()").toString();
    // A document type declares entity a0, then a1 to a9, each made of ten copies of the entity
    // before it. The text field uses a9, which would expand to 10^9 copies of the first entity's
    // text.
    QString Laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE xml [\n<!ENTITY a0 \"ha\">\n";
    for (int Level = 1; Level < 10; ++Level)
        Laughs += QString("<!ENTITY a%1 \"%2\">\n").arg(Level).arg(QString("&a%1;").arg(Level - 1).repeated(10));
    Laughs += Blockly + "<block type=\"text\"><field name=\"TEXT\">&a9;</field></block></xml>";
    // 100000 empty blocks, far over the 1000-block limit.
    const QString Many = Blockly + QString("<block type=\"a\"/>").repeated(100000) + "</xml>";
    // Tags spelled otherwise are blocks all the same to the block reader.
    const QString Upper = Blockly + QString("<BLOCK type=\"a\"><Statement name=\"DO\">").repeated(1001)
                          + QString("</Statement></BLOCK>").repeated(1001) + "</xml>";
    // 600 shadows with a line break before "/>" plus 600 blocks in mixed case with a tab, 1200 in
    // all; shadows count towards the limit too.
    const QString Mixed = Blockly + QString("<Shadow type=\"a\"\n/>").repeated(600)
                          + QString("<bLoCk\ttype=\"a\"/>").repeated(600) + "</xml>";
    // A comment of 2 MiB of "x" plus the wrapper puts the file just over 2 MB, which the message
    // reports as 2.0 MB.
    const QString Large = Blockly + "<!--" + QString(2 * 1024 * 1024, u'x') + "--></xml>";
    // A document type with a system identifier and no entities, in lowercase, is refused all the
    // same.
    const QString Declared = "<!doctype xml SYSTEM \"file:///etc/passwd\">" + Blockly + "</xml>";
    QTemporaryDir Folder;
    const struct {
        const char *Name;
        QString Text;
        QString Said;
    } Cases[] = {
        {"laughs.xml", Laughs,
         "laughs.xml was not opened: it declares a document type or entities, which a block game file never does."},
        {"declared.xml", Declared,
         "declared.xml was not opened: it declares a document type or entities, which a block game file never does."},
        {"many.xml", Many, "many.xml was not opened: it holds more than 1000 blocks."},
        {"upper.xml", Upper, "upper.xml was not opened: it holds more than 1000 blocks."},
        {"mixed.xml", Mixed, "mixed.xml was not opened: it holds more than 1000 blocks."},
        {"large.xml", Large, "large.xml was not opened: it is 2.0 MB, and a block game file may be at most 2 MB."},
    };
    TChooserAnswers Answers;
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const QString Path = Folder.filePath(Case.Name);
        QFile File(Path);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(Case.Text.toUtf8());
        File.close();
        Answers.Answer(Path.toStdString());
        ClickPage(Window, "open");
        EXPECT_TRUE(WaitUntil([&] {
            return Script(Window, "document.getElementById('status').textContent").toString() == Case.Said;
        })) << Script(Window, "document.getElementById('status').textContent").toString().toStdString();
        EXPECT_EQ(Script(Window, "VemtoBlock.code()").toString(), Python);
        // Loading the text directly, without Open, is refused too.
        EXPECT_FALSE(Script(Window, "VemtoBlock.load(" + JsQuoted(Case.Text) + ")").toBool());
    }
    // The page is still whole and answers.
    EXPECT_EQ(Script(Window, "VemtoBlock.code()").toString(), Python);
}

// As many blocks as a file may hold, nested as deep as they can be, still open.
TEST_F(fmVemtoBlock, AFileAtTheBlockLimitOpens)
{
    // 1000 sleep blocks in one chain: the first, then 999 more, each in the previous block's next,
    // so the nesting is as deep as the block count allows.
    TfmVemtoBlock &Window = Open();
    QString Work =
        R"j(<xml xmlns="https://developers.google.com/blockly/xml"><block type="vemto_sleep" x="10" y="10">)j";
    QString Closing = "</block></xml>";
    for (int Block = 1; Block < 1000; ++Block) {
        Work += "<next><block type=\"vemto_sleep\">";
        // The closing tags are prepended so that they close the blocks in the reverse order of
        // opening.
        Closing.prepend("</block></next>");
    }
    ASSERT_TRUE(Script(Window, "VemtoBlock.load(" + JsQuoted(Work + Closing) + ")").toBool());
    // Every block appears in the code, so it holds exactly 1000 sleep calls.
    EXPECT_EQ(Script(Window, "VemtoBlock.code()").toString().count("time.sleep("), 1000);
}

} // namespace
