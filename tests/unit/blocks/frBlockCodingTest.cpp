/*
 * Tests the block coding frame on its own. TBlockProgramFolder sets up a temporary program folder
 * for a given language and board, and Write puts block sets into it. The tests cover loading a set
 * by ID, what is reported for sets that fail or have problems, the size limit, handing code to the
 * editor through shared memory, closing, wheel scrolling, the advice after a missed drop, Run and
 * Stop without a board, board errors, and captions read from the language file.
 */
#include <gtest/gtest.h>

#include <optional>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "BlockProgramFolder.h"
#include "BlockTree.h"
#include "blocks/frBlockCoding.h"
#include "common/DebugCapture.h"
#include "common/HubRecorder.h"
#include "common/Wait.h"
#include "core/JsonData.h"
#include "skin/BitmapButton.h"
#include "support/NamedShareMemory.h"

namespace {

// Three blocks of Types 0, 1 and 4, with distinct titles that the tests compare after sorting.
const char *const CSet = R"j([{"Type":0,"Title":"Start","Codes":"x = 1"},
  {"Type":1,"Title":"Show x","Codes":"print(x)"},
  {"Type":4,"Title":"Forever","Codes":"while True:"}])j";

// The titles are sorted, so the checks do not depend on the order of the blocks on the canvas.
std::vector<std::string> TitlesOf(TfrBlockCoding &AFrame)
{
    std::vector<std::string> Result;
    for (TBlockBase *Block : LooseBlocks(AFrame.BlockCoding().BlockScreen()))
        Result.push_back(Block->Title());
    std::sort(Result.begin(), Result.end());
    return Result;
}

TEST(frBlockCoding, LoadBlocksShowsTheLessonsBlockSet)
{
    const struct {
        const char *Name;
        const char *BoardType;
        const char *Folder;
    } Cases[] = {
        {"the board's folder once the board is known", "Toru", "VemtoCode/English-Toru/blockcodes/"},
        {"the board's folder before the board is known", "Kiva", "VemtoCode/English-Toru/blockcodes/"},
        {"the plain folder before the board is known", "Kiva", "VemtoCode/English/blockcodes/"},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TBlockProgramFolder Program("English", Case.BoardType);
        Program.Write(std::string(Case.Folder) + "lesson1.json", CSet);
        TfrBlockCoding Frame;
        // The frame is hidden first, so its being visible afterwards shows that LoadBlocks shows
        // it.
        Frame.hide();
        Frame.LoadBlocks("lesson1");
        EXPECT_FALSE(Frame.isHidden());
        EXPECT_EQ(TitlesOf(Frame), (std::vector<std::string>{"Forever", "Show x", "Start"}));
        // The status after a successful load does not name the set.
        EXPECT_EQ(Frame.Status().find("lesson1"), std::string::npos);
    }
}

TEST(frBlockCoding, ABlockSetThatCannotBeLoadedLeavesAnEmptyCanvasAndSaysSo)
{
    TBlockProgramFolder Program;
    Program.Write("VemtoCode/English-Toru/blockcodes/lesson1.json", CSet);
    Program.Write("VemtoCode/English-Toru/secret.json", CSet);
    Program.Write("VemtoCode/English-Toru/blockcodes/empty.json", "");
    // The IDs cover a missing set, a path out of the folder, an absolute path, an empty ID and an
    // empty file. Each one must clear the canvas and the code, and the status must quote the ID.
    for (const char *Id : {"missing", "../secret", "/etc/passwd", "", "empty"}) {
        SCOPED_TRACE(Id);
        TfrBlockCoding Frame;
        // A good set is loaded first, so clearing it can be seen.
        Frame.LoadBlocks("lesson1");
        ASSERT_EQ(TitlesOf(Frame).size(), 3u);
        Frame.LoadBlocks(Id);
        EXPECT_TRUE(TitlesOf(Frame).empty());
        EXPECT_EQ(Frame.BlockCoding().Code(), "");
        EXPECT_NE(Frame.Status().find(std::string("\"") + Id + "\""), std::string::npos) << Frame.Status();
    }
}

// The teacher reads what is wrong with a set in one message naming it, on the toolbar and in
// a box of its own; the sound blocks load, and a sound set closes the box.
TEST(frBlockCoding, ABlockSetWithProblemsSaysWhatIsWrongAndLoadsTheRest)
{
    TBlockProgramFolder Program;
    Program.Write("VemtoCode/English-Toru/blockcodes/mixed.json",
                  R"j([{"Type":0,"Title":"Start","Codes":"x = 1"},{"Type":9,"Title":"Odd","Codes":"y"}])j");
    Program.Write("VemtoCode/English-Toru/blockcodes/lesson1.json", CSet);
    TfrBlockCoding Frame;
    Frame.show();
    Frame.LoadBlocks("mixed");
    EXPECT_EQ(TitlesOf(Frame), std::vector<std::string>{"Start"});
    // Blocks are numbered from 1, so the second entry is "block 2". Type 9 is outside the known
    // range 0 to 4, and that block alone is left out.
    const std::string Expected = "The block set \"mixed\" has problems (its other blocks are loaded): block 2 \"Odd\": "
                                 "unknown Type 9 (0 to 4 are known)";
    EXPECT_EQ(Frame.LoadMessage(), Expected);
    EXPECT_EQ(Frame.Status(), Expected);
    // The box is found by its object name. It is deleted once a set without problems is loaded,
    // which turns the QPointer null.
    QPointer<QMessageBox> Box = Frame.findChild<QMessageBox *>("LoadMessage");
    ASSERT_TRUE(Box);
    EXPECT_TRUE(Box->isVisible());
    EXPECT_EQ(Box->text().toStdString(), Expected);

    Frame.LoadBlocks("lesson1");
    EXPECT_EQ(Frame.LoadMessage(), "");
    EXPECT_TRUE(WaitUntil([&] { return Box.isNull(); }));
}

// Titles are the file's text: markup in one is shown as it stands, in the box and on the
// toolbar, and loads no picture and offers no link.
TEST(frBlockCoding, MarkupInABlockTitleIsShownAsText)
{
    TBlockProgramFolder Program;
    // The title holds an image tag and a link; both must appear as literal text in plain-text
    // widgets.
    const std::string Title = "<img src='/usr/share/pixmaps/debian-logo.png'><a href='https://example.org/'>go</a>";
    Program.Write("VemtoCode/English-Toru/blockcodes/marked.json",
                  R"j([{"Type":0,"Title":"Start","Codes":"x = 1"},{"Type":9,"Title":")j" + Title
                      + R"j(","Codes":"y"}])j");
    TfrBlockCoding Frame;
    Frame.show();
    Frame.LoadBlocks("marked");
    QPointer<QMessageBox> Box = Frame.findChild<QMessageBox *>("LoadMessage");
    ASSERT_TRUE(Box);
    EXPECT_EQ(Box->textFormat(), Qt::PlainText);
    EXPECT_NE(Box->text().toStdString().find("\"" + Title + "\""), std::string::npos) << Box->text().toStdString();
    const QLabel *Status = Frame.findChild<QLabel *>("lbStatus");
    ASSERT_TRUE(Status);
    EXPECT_EQ(Status->textFormat(), Qt::PlainText);
    EXPECT_NE(Status->text().toStdString().find(Title), std::string::npos);
    // The markup must not appear in the status label's tooltip either.
    EXPECT_FALSE(Status->toolTip().contains("<img"));
}

// A set far over the limit is refused by its size alone, before any of it is read.
TEST(frBlockCoding, AHugeBlockSetIsRefusedAndNamed)
{
    TBlockProgramFolder Program;
    Program.Write("VemtoCode/English-Toru/blockcodes/huge.json", CSet);
    QFile Huge(QString::fromStdString(Program.Folder() + "VemtoCode/English-Toru/blockcodes/huge.json"));
    // The file is grown to 100 MiB, so the refusal must come from its size, reported as 100.0 MB
    // against the 1 MB limit.
    ASSERT_TRUE(Huge.resize(100 * 1024 * 1024));
    TfrBlockCoding Frame;
    Frame.LoadBlocks("huge");
    EXPECT_TRUE(TitlesOf(Frame).empty());
    EXPECT_EQ(
        Frame.LoadMessage(),
        "The block set \"huge\" could not be loaded: the file is 100.0 MB, larger than a block set may be (1 MB)");
}

TEST(frBlockCoding, ShowCodeHandsTheProgramToTheEditor)
{
    TBlockProgramFolder Program;
    // The code holds Korean text, to check that it reaches the editor unchanged.
    Program.Write("VemtoCode/English-Toru/blockcodes/one.json", R"j([{"Type":0,"Codes":"print(\"하나\")"}])j");
    THubRecorder Recorder;
    TfrBlockCoding Frame;
    Frame.LoadBlocks("one");
    Frame.btShowCodeClick();
    // The program goes through the shared memory entries "editor.filename" and "editor.text", and
    // then a ShowEditor message is sent.
    EXPECT_EQ(TNamedShareMemory::Read("editor.filename"), "block_coding.py");
    EXPECT_EQ(TNamedShareMemory::Read("editor.text"), "print(\"하나\")");
    EXPECT_TRUE(WaitUntil([&] { return !Recorder.Texts("ShowEditor").empty(); }));
}

TEST(frBlockCoding, CloseHidesTheEditorAndAsksForARefresh)
{
    TBlockProgramFolder Program;
    THubRecorder Recorder;
    TfrBlockCoding Frame;
    // Close hides the frame and broadcasts Refresh.
    Frame.btCloseClick();
    EXPECT_TRUE(Frame.isHidden());
    EXPECT_TRUE(WaitUntil([&] { return !Recorder.Texts("Refresh").empty(); }));
}

TEST(frBlockCoding, EachWheelTurnScrollsOneLine)
{
    TfrBlockCoding Frame;
    // At its design size the frame's scroll bars have room to move both ways from 300.
    Frame.resize(TfrBlockCoding::DesignWidth, TfrBlockCoding::DesignHeight);
    Frame.show();
    QScrollBar &Vertical = *Frame.ScrollBox().verticalScrollBar();
    QScrollBar &Horizontal = *Frame.ScrollBox().horizontalScrollBar();
    Vertical.setValue(300);
    Horizontal.setValue(300);
    const struct {
        QPoint Delta;
        int Vertical, Horizontal;
    } Cases[] = {{{0, -120}, 332, 300}, {{0, -1}, 364, 300},   {{0, -960}, 396, 300}, {{0, 120}, 364, 300},
                 {{0, 1}, 332, 300},    {{-120, 0}, 332, 332}, {{120, 0}, 332, 300}};
    for (const auto &Case : Cases) {
        const QPointF At(50, 50);
        // The event is sent to the canvas, not to the scroll box, so the canvas must pass the
        // wheel on to the scroll box.
        QWheelEvent Event(At, Frame.BlockCoding().mapToGlobal(At), QPoint(), Case.Delta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&Frame.BlockCoding(), &Event);
        EXPECT_EQ(Vertical.value(), Case.Vertical) << Case.Delta.x() << "," << Case.Delta.y();
        EXPECT_EQ(Horizontal.value(), Case.Horizontal) << Case.Delta.x() << "," << Case.Delta.y();
    }
}

// The block editor with a block set of one block, and what it said once that was loaded.
class OneBlockLoaded : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Program.Write("VemtoCode/English-Toru/blockcodes/one.json", R"j([{"Type":0,"Codes":"print(1)"}])j");
        Frame.LoadBlocks("one");
        // Loaded keeps the status said right after loading, so tests can check when it comes back.
        Loaded = Frame.Status();
    }

    TBlockProgramFolder Program;
    TfrBlockCoding Frame;
    std::string Loaded;
};

// The advice after a missed drop goes once a drop works, and what was said before it comes
// back; a status said since the miss stays.
TEST_F(OneBlockLoaded, TheMissedDropAdviceStandsUntilADropWorks)
{
    TBlockCoding &Canvas = Frame.BlockCoding();
    // A missed drop replaces the status with advice, and a second miss keeps that advice. A
    // working drop brings back the earlier status, and a second one changes nothing.
    emit Canvas.DropMissed();
    const std::string Missed = Frame.Status();
    EXPECT_NE(Missed, Loaded);
    emit Canvas.DropMissed();
    EXPECT_EQ(Frame.Status(), Missed);
    emit Canvas.DropWorked();
    EXPECT_EQ(Frame.Status(), Loaded);
    emit Canvas.DropWorked();
    EXPECT_EQ(Frame.Status(), Loaded);

    emit Canvas.DropMissed();
    // A board error said after the miss is newer than the advice, so a working drop must not
    // replace it.
    TJsonData Error(R"j({"Code":"BoardError","Error":"E","Line":0,"Message":"later"})j");
    Frame.rp_BoardError(Error);
    const std::string Later = Frame.Status();
    ASSERT_NE(Later, Missed);
    emit Canvas.DropWorked();
    EXPECT_EQ(Frame.Status(), Later);
}

TEST_F(OneBlockLoaded, RunAndStopWithoutABoardSaySo)
{
    // Run without a board says so. After the set is loaded again, Stop gives the same message.
    Frame.btRunClick();
    const std::string NoBoard = Frame.Status();
    EXPECT_NE(NoBoard, Loaded);
    Frame.LoadBlocks("one");
    Frame.btStopClick();
    EXPECT_EQ(Frame.Status(), NoBoard);
}

// What the board reports shows in the editor, except a stop the student asked for; a board
// without its library cannot switch the pins off on Stop, and the student is told what to do.
TEST(frBlockCoding, TheBoardsErrorShowsWhileTheEditorIsOpen)
{
    const struct {
        const char *Error;
        // When a case has no text, the status said before it must stay.
        std::optional<std::string> Shown; // none: what was shown before stays
    } Cases[] = {
        {R"j({"Code":"BoardError","Error":"NameError","Line":2,"Message":"name 'x' isn't defined"})j",
         "The board reports an error: NameError: name 'x' isn't defined"},
        {R"j({"Code":"BoardError","Error":"NameError","Line":1,"Message":"name 'turnoff_pins' isn't defined"})j",
         "Stopped. The board lacks its library: press \"Update board library\" on the lesson page."},
        {R"j({"Code":"BoardError","Error":"KeyboardInterrupt","Line":0,"Message":""})j", std::nullopt},
    };
    TBlockProgramFolder Program;
    TfrBlockCoding Frame;
    Frame.show();
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Error);
        // A known status is set before each case, so the KeyboardInterrupt case can show that
        // nothing changed.
        TJsonData Before(R"j({"Code":"BoardError","Error":"E","Line":0,"Message":"before"})j");
        Frame.rp_BoardError(Before);
        const std::string Earlier = Frame.Status();
        TJsonData Error(Case.Error);
        Frame.rp_BoardError(Error);
        EXPECT_EQ(Frame.Status(), Case.Shown.value_or(Earlier));
    }
    // Once the frame is hidden, board errors no longer change its status.
    Frame.hide();
    TJsonData Hidden(R"j({"Code":"BoardError","Error":"NameError","Line":2,"Message":"name 'y' isn't defined"})j");
    const std::string WhileShown = Frame.Status();
    Frame.rp_BoardError(Hidden);
    EXPECT_EQ(Frame.Status(), WhileShown);
}

TEST(frBlockCoding, CaptionsComeFromTheLanguageFile)
{
    TBlockProgramFolder Program("Korean");
    Program.Write("Korean.ini", "[TfrBlockCoding]\r\nbtRun.Caption=실행하기\r\nbtClose.Caption=닫기\r\n");
    TfrBlockCoding Frame;
    // Before set_language the caption is the frame's default; afterwards it comes from the
    // language file.
    EXPECT_EQ(Frame.findChild<TBitmapButton *>("btRun")->Caption(), "실행");
    Frame.set_language("Korean");
    EXPECT_EQ(Frame.findChild<TBitmapButton *>("btRun")->Caption(), "실행하기");
    EXPECT_EQ(Frame.findChild<TBitmapButton *>("btClose")->Caption(), "닫기");
    // What the language's file leaves out reads as English.ini has it.
    EXPECT_EQ(Frame.findChild<TBitmapButton *>("btStop")->Caption(), "Stop");
}

} // namespace
