/*
 * Drives a TBlockTree canvas with synthetic presses, moves and releases, then checks where the
 * blocks end up, the code the canvas generates, the canvas size, what it paints and what it logs.
 * TScene builds the same layout for each test: a setup block at the origin holding A and then B,
 * and a loose statement X with its corner at (500, 300). Drag performs a whole gesture, while
 * tests that press, move and release step by step call ApplyMoves before checking the result. The
 * generated code joins the setup block's lines and its children's lines with CRLF.
 */
#include <gtest/gtest.h>

#include "BlockTree.h"
#include "blocks/BlockIcons.h"
#include "common/DebugCapture.h"
#include "common/Wait.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

namespace {

// Block type numbers in the form that the tree's Make takes them.
enum { tSetup = 0, tExecute = 1, tIf = 2, tIfElse = 3, tWhile = 4 };

// A setup block at the origin holding A and B, and a loose statement X further down.
struct TScene {
    // The tests' coordinates rely on this layout: the setup's children start at x = 32 with B at y
    // = 64, and each child adds 32 to the setup's height, which is 96 with one child, 128 with two
    // and 160 with three.
    TScene()
    {
        Root = Tree.Loose(Tree.Make(tSetup, {"S"}, "Start"), 0, 0);
        A = Tree.Put(*Root, Tree.Make(tExecute, {"A"}, "A"));
        B = Tree.Put(*Root, Tree.Make(tExecute, {"B"}, "B"));
        X = Tree.Loose(Tree.Make(tExecute, {"X"}, "X"), 500, 300);
    }

    // Moves X by the mouse, held 10 pixels inside its corner, so that the corner ends at ACorner.
    void DragXTo(QPoint ACorner, Qt::MouseButton AButton = Qt::LeftButton)
    {
        // Pressing 10 pixels inside the corner and releasing at ACorner plus the same offset puts
        // the corner exactly on ACorner when the drop joins nothing.
        Tree.Drag({X->X() + 10, X->Y() + 10}, ACorner + QPoint(10, 10), AButton);
    }

    TBlockTree Tree;
    TBlockBase *Root = nullptr;
    TBlockBase *A = nullptr;
    TBlockBase *B = nullptr;
    TBlockBase *X = nullptr;
};

class BlockCanvas : public ::testing::Test, protected TScene
{};

TEST_F(BlockCanvas, DraggingABlockOutOfItsContainerClosesTheGap)
{
    // (200, 75) lies on B, the second child; moved by (600, 400), its corner goes from (32, 64) to
    // (632, 464).
    Tree.Drag({200, 75}, {800, 475});
    EXPECT_EQ(ChildrenOf(*Root), (std::vector<TBlockBase *>{A}));
    EXPECT_EQ(Root->Height(), 96);
    EXPECT_TRUE(B->IsTopLevel());
    EXPECT_EQ(std::make_pair(B->X(), B->Y()), std::make_pair(632, 464));
    // When loose, B takes the full width of 400 instead of the 368 it has inside the container.
    EXPECT_EQ(B->Width(), 400);
    EXPECT_EQ(Tree.Canvas().Code(), "S\r\nA");
}

// Each case builds its own scene, because every drop changes the layout. A corner at y 50 lands in
// the strip after A, at y 95 after B, and at y 20 in the setup's header, which inserts first; the
// mouse button does not matter.
TEST(BlockCanvasDrop, ReleasingOverADropStripInsertsTheBlock)
{
    const struct {
        const char *Name;
        QPoint Corner;
        Qt::MouseButton Button;
        std::vector<std::string> Code;
    } Cases[] = {
        {"after a block inside the container", {40, 50}, Qt::LeftButton, {"S", "A", "X", "B"}},
        {"after the last block", {40, 95}, Qt::LeftButton, {"S", "A", "B", "X"}},
        {"at the top through the header's drop zone", {40, 20}, Qt::LeftButton, {"S", "X", "A", "B"}},
        {"with the right button", {40, 50}, Qt::RightButton, {"S", "A", "X", "B"}},
        {"with the middle button", {40, 20}, Qt::MiddleButton, {"S", "X", "A", "B"}},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TScene Scene;
        Scene.DragXTo(Case.Corner, Case.Button);
        std::string Expected;
        for (const std::string &Line : Case.Code)
            Expected += (Expected.empty() ? "" : "\r\n") + Line;
        EXPECT_EQ(Scene.Tree.Canvas().Code(), Expected);
        EXPECT_FALSE(Scene.X->IsTopLevel());
        EXPECT_EQ(Scene.X->Width(), 368);
        EXPECT_EQ(Scene.Root->Height(), 160);
    }
}

TEST_F(BlockCanvas, TheDropTargetIsShownWhileDragging)
{
    Tree.Canvas().SetImageList(nullptr);
    // A move with no button first puts the pointer on X, and the press then picks X up.
    Tree.Move({510, 310}, Qt::NoButton);
    Tree.Press({510, 310});
    Tree.ApplyMoves();
    // With the corner at (40, 50), X lies over the strip below A, so A becomes the target.
    Tree.Move({50, 60});
    EXPECT_EQ(Tree.Canvas().Target(), A);
    const QImage Shot = Tree.Canvas().grab(QRect(0, 0, 420, 140)).toImage();
    // The dragged block covers the strip from x = 40 on.
    EXPECT_EQ(Shot.pixelColor(36, 56), QColor(255, 0, 0));
    // (200, 40) is inside A above the dragged block and keeps A's normal fill, the same colour the
    // painting test finds in a child.
    EXPECT_EQ(Shot.pixelColor(200, 40), QColor(231, 240, 237));
    // Away from every block there is no target, and the release then leaves X loose.
    Tree.Move({700, 700});
    EXPECT_EQ(Tree.Canvas().Target(), nullptr);
    Tree.Release({700, 700});
    Tree.ApplyMoves();
    EXPECT_TRUE(X->IsTopLevel());
}

// A click picks a block up and puts it down where it lay: back in its container, or, when
// loose, on top of the others.
TEST_F(BlockCanvas, AClickLeavesABlockWhereItIs)
{
    // (100, 40) lies on A and (100, 75) on B; a click on either must keep the order A, B and leave
    // B where it was.
    for (const QPoint At : {QPoint(100, 40), QPoint(100, 75)}) {
        Tree.Press(At);
        Tree.Release(At);
        Tree.ApplyMoves();
        EXPECT_EQ(ChildrenOf(*Root), (std::vector<TBlockBase *>{A, B}));
        EXPECT_EQ(Tree.Canvas().Code(), "S\r\nA\r\nB");
    }
    EXPECT_EQ(std::make_pair(B->X(), B->Y()), std::make_pair(32, 64));

    // (120, 10) lies on the setup's header, so the click picks up the whole setup block.
    Tree.Press({120, 10});
    Tree.Release({120, 10});
    Tree.ApplyMoves();
    EXPECT_EQ(LooseBlocks(Tree.Screen()), (std::vector<TBlockBase *>{X, Root}));
    EXPECT_EQ(std::make_pair(Root->X(), Root->Y()), std::make_pair(0, 0));
}

// A drop that joins nothing never leaves the block lying over another as if it had joined: it
// is moved right of what it covers, and the editor is told.
TEST_F(BlockCanvas, ADropThatJoinsNothingIsMovedClearOfOtherBlocks)
{
    int Missed = 0;
    int Worked = 0;
    QObject::connect(&Tree.Canvas(), &TBlockCoding::DropMissed, [&Missed] { ++Missed; });
    QObject::connect(&Tree.Canvas(), &TBlockCoding::DropWorked, [&Worked] { ++Worked; });
    // Y and Z form a row 420 apart. A drop that covers a block is pushed so that its left edge
    // sits 10 pixels past that block's right edge: 400 + 10 = 410 for the setup, and 840 + 400 +
    // 10 = 1250 once the push off Y lands it on Z.
    TBlockBase *Y = Tree.Loose(Tree.Make(tExecute, {"Y"}, "Y"), 420, 500);
    Tree.Loose(Tree.Make(tExecute, {"Z"}, "Z"), 840, 500);
    const struct {
        const char *Name;
        QPoint Corner;
        QPoint Lands;
        int Missed;
    } Cases[] = {
        {"over the setup's header", {100, 5}, {410, 5}, 1},
        {"over the setup's left bar", {5, 50}, {410, 50}, 1},
        {"over two loose blocks in a row", {300, 510}, {1250, 510}, 1},
        {"on free canvas", {600, 600}, {600, 600}, 0},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Missed is reset at the start of each case and Worked after the return drop, so each
        // expectation counts exactly one drop.
        Missed = 0;
        DragXTo(Case.Corner);
        EXPECT_TRUE(X->IsTopLevel());
        EXPECT_EQ(QPoint(X->X(), X->Y()), Case.Lands);
        EXPECT_EQ(Missed, Case.Missed);
        EXPECT_EQ(Worked, 1 - Case.Missed);
        Worked = 0;
        // Putting X back on free canvas between cases makes every case start from the same place,
        // away from other blocks.
        DragXTo({500, 800});
        EXPECT_EQ(Worked, 1) << "a drop on free canvas works";
        Worked = 0;
    }
    // A corner at y 100 falls after B, so X joins as the last child.
    DragXTo({40, 100});
    EXPECT_EQ(Worked, 1) << "a drop that joins works";
    EXPECT_EQ(Tree.Canvas().Code(), "S\r\nA\r\nB\r\nX");
    // Taking X out again must leave Y where it was and bring the code back to S, A, B.
    DragXTo({500, 800});
    EXPECT_EQ(std::make_pair(Y->X(), Y->Y()), std::make_pair(420, 500));
    EXPECT_EQ(Tree.Canvas().Code(), "S\r\nA\r\nB");
}

// A container that grows with a new block reaches over a loose block below it; that block is
// moved clear, so that it does not look part of the container.
TEST_F(BlockCanvas, AGrowingContainerMovesTheLooseBlocksItCoversClear)
{
    // W lies just under the setup, which is 128 high with A and B; adding X makes it 160 high, so
    // it covers W at y 140 and W is moved to x 410. V at y 400 is not covered and stays put.
    TBlockBase *Below = Tree.Loose(Tree.Make(tExecute, {"W"}, "W"), 0, 140);
    TBlockBase *Aside = Tree.Loose(Tree.Make(tExecute, {"V"}, "V"), 0, 400);
    DragXTo({40, 100});
    EXPECT_EQ(Tree.Canvas().Code(), "S\r\nA\r\nB\r\nX");
    EXPECT_EQ(std::make_pair(Below->X(), Below->Y()), std::make_pair(410, 140));
    EXPECT_EQ(std::make_pair(Aside->X(), Aside->Y()), std::make_pair(0, 400));
}

TEST_F(BlockCanvas, APressOnEmptyCanvasDoesNothing)
{
    TDebugCapture Debug;
    const std::vector<TBlockBase *> Before = LooseBlocks(Tree.Screen());
    Tree.Press({900, 900});
    EXPECT_EQ(Tree.Canvas().Selected(), nullptr);
    Tree.Move({950, 950});
    Tree.Release({950, 950});
    Tree.ApplyMoves();
    EXPECT_EQ(LooseBlocks(Tree.Screen()), Before);
    // A press on empty canvas selects nothing, so no log line from TBlockCoding may appear.
    EXPECT_FALSE(Debug.Contains("TBlockCoding."));
}

TEST_F(BlockCanvas, PressAndDropAreLogged)
{
    TDebugCapture Debug;
    DragXTo({40, 20});
    EXPECT_TRUE(Debug.Contains("[Zuna] TBlockCoding.MouseDown - FSelected: TBlockExecute"));
    // One drop logs both lines: one with the screen as the target and one with a block.
    EXPECT_TRUE(Debug.Contains("[Zuna] TBlockCoding.do_WM_ADDBLOCK - FTarget: TBlockScreen, FSelected: TBlockExecute"));
    EXPECT_TRUE(Debug.Contains("[Zuna] TBlockCoding.do_WM_ADDBLOCK - FTarget: TBlockBase, FSelected: TBlockExecute"));
}

TEST_F(BlockCanvas, ReleasingBeyondTheCanvasGrowsItAndNothingIsLostAboveOrLeft)
{
    // X with its corner at (2100, 1300), 400 wide and 32 high, ends at (2500, 1332), and the
    // canvas grows to exactly that size.
    DragXTo({2100, 1300});
    EXPECT_EQ(Tree.Canvas().width(), 2500);
    EXPECT_EQ(Tree.Canvas().height(), 1332);
    // Brought back to the corner, where the setup block lies, it is moved clear of it.
    DragXTo({-5000, -3000});
    EXPECT_EQ(std::make_pair(X->X(), X->Y()), std::make_pair(410, 0));
    EXPECT_EQ(Tree.Canvas().width(), 2500);
    EXPECT_EQ(Tree.Canvas().height(), 1332);
}

TEST_F(BlockCanvas, AContainerThatGrowsPastTheBottomWidensTheCanvas)
{
    // An empty container is 64 high and each child adds 32, so the loop at y 1000 holding three
    // statements reaches 1000 + 64 + 96 = 1160.
    TBlockBase *Low = Tree.Loose(Tree.Make(tWhile, {"while True:"}), 0, 1000);
    for (int Index = 0; Index < 3; ++Index)
        Tree.Loose(Tree.Make(tExecute, {"x()"}), 600, 100 + 50 * Index);
    for (int Index = 0; Index < 3; ++Index)
        Tree.Drag({610, 110 + 50 * Index}, {50, 1030});
    EXPECT_EQ(Low->Bottom(), 1160);
    EXPECT_GE(Tree.Canvas().height(), 1160);
}

TEST_F(BlockCanvas, ASecondButtonDuringADragIsIgnored)
{
    Tree.Move({510, 310}, Qt::NoButton);
    Tree.Press({510, 310});
    Tree.ApplyMoves();
    Tree.Move({610, 410});
    // The right button is pressed while the left is held; that press, the move with both buttons
    // and the right button's release must not change the drag.
    Tree.Press({610, 410}, Qt::RightButton, Qt::LeftButton);
    Tree.Move({710, 510}, Qt::LeftButton | Qt::RightButton);
    Tree.Release({710, 510}, Qt::RightButton, Qt::LeftButton);
    Tree.ApplyMoves();
    // X ends at the last move's position less the 10-pixel offset: (710, 510) gives (700, 500).
    EXPECT_EQ(std::make_pair(X->X(), X->Y()), std::make_pair(700, 500));
    EXPECT_EQ(Tree.Canvas().Selected(), nullptr);
}

TEST_F(BlockCanvas, APressAfterALostReleaseEndsTheOldDragFirst)
{
    Tree.Move({510, 310}, Qt::NoButton);
    Tree.Press({510, 310});
    Tree.ApplyMoves();
    Tree.Move({610, 410});
    // The release went to another window; the next press starts afresh.
    Tree.Press({100, 40});
    Tree.ApplyMoves();
    // X stays where the last move put it, (610, 410) less the offset.
    EXPECT_EQ(std::make_pair(X->X(), X->Y()), std::make_pair(600, 400));
    EXPECT_FALSE(X->Selected());
    // The new press lands on A and selects it.
    EXPECT_EQ(Tree.Canvas().Selected(), A);
    Tree.Release({100, 40});
    Tree.ApplyMoves();
}

TEST_F(BlockCanvas, ClearingDuringADragForgetsThePendingMoves)
{
    // The press picks up B, then the screen is replaced; the later move and release must touch
    // neither B nor the new block.
    Tree.Press({200, 75});
    Tree.Screen().LoadFromText(R"j([{"Type":1,"Title":"new","Codes":"n()"}])j");
    Tree.Move({800, 475});
    Tree.Release({800, 475});
    Tree.ApplyMoves();
    ASSERT_EQ(LooseBlocks(Tree.Screen()).size(), 1u);
    EXPECT_EQ(LooseBlocks(Tree.Screen())[0]->Title(), "new");
    EXPECT_EQ(Tree.Canvas().Selected(), nullptr);
}

// Records the region of every paint of a widget.
class TPaintWatch : public QObject
{
public:
    // Watches the widget's events without consuming any of them.
    explicit TPaintWatch(QWidget &AWidget) { AWidget.installEventFilter(this); }
    // Union of all paint regions since the filter was installed.
    QRegion Painted;

protected:
    bool eventFilter(QObject *, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::Paint)
            Painted += static_cast<QPaintEvent *>(AEvent)->region();
        return false;
    }
};

TEST_F(BlockCanvas, ADragStepPaintsOnlyWhatItChanges)
{
    Tree.Canvas().show();
    ASSERT_TRUE(WaitUntil([&] { return Tree.Canvas().windowHandle() && Tree.Canvas().windowHandle()->isExposed(); }));
    Tree.Move({510, 310}, Qt::NoButton);
    Tree.Press({510, 310});
    Tree.ApplyMoves();
    // Lets pending paints finish before the watch starts, so only the drag step's paints are
    // recorded.
    ProcessEventsFor(20);
    TPaintWatch Watch(Tree.Canvas());
    Tree.Move({50, 60});
    ProcessEventsFor(20);
    ASSERT_EQ(Tree.Canvas().Target(), A);
    // The band X left, the band it entered, and A's lit strip; nothing below.
    EXPECT_TRUE(Watch.Painted.contains(QRect(0, 300, Tree.Canvas().width(), 33)));
    EXPECT_TRUE(Watch.Painted.contains(QRect(0, 50, Tree.Canvas().width(), 33)));
    // A's lit drop strip, from (33, 48), 367 wide and 16 high.
    EXPECT_TRUE(Watch.Painted.contains(QRect(33, 48, 367, 16)));
    // (100, 600) lies below every changed area and must not be repainted.
    EXPECT_FALSE(Watch.Painted.contains(QPoint(100, 600)));
    Tree.Release({50, 60});
    Tree.ApplyMoves();
}

TEST_F(BlockCanvas, BlocksArePaintedWithTheirBarsIconAndCaption)
{
    const std::vector<QImage> Icons = TBlockIcons::Create(1);
    Tree.Canvas().SetImageList(&Icons);
    const QImage Shot = Tree.Canvas().grab(QRect(0, 0, 420, 140)).toImage().convertToFormat(QImage::Format_RGB32);
    // (200, 5) is in the setup's header bar, (10, 50) in its left bar, (200, 45) inside child A,
    // and (410, 50) on blank canvas right of the 400-wide blocks; the first column at (0, 5) is
    // grey.
    EXPECT_EQ(Shot.pixelColor(200, 5), QColor(79, 136, 73));
    EXPECT_EQ(Shot.pixelColor(0, 5), QColor(192, 192, 192));
    EXPECT_EQ(Shot.pixelColor(10, 50), QColor(79, 136, 73));
    EXPECT_EQ(Shot.pixelColor(200, 45), QColor(231, 240, 237));
    EXPECT_EQ(Shot.pixelColor(410, 50), QColor(255, 255, 255));

    // Draws the first icon over the bar colour, as it should appear at (1, 1) in the header, and
    // requires the two to match pixel for pixel.
    QImage Icon(30, 30, QImage::Format_RGB32);
    Icon.fill(QColor(79, 136, 73));
    QPainter(&Icon).drawImage(0, 0, Icons[0]);
    EXPECT_EQ(Shot.copy(1, 1, 30, 30), Icon);

    // The white caption "Start" right of the icon: its strokes are far lighter than the bar.
    int Light = 0;
    for (int Y = 1; Y < 31; ++Y)
        for (int X = 36; X < 120; ++X)
            Light += QColor(Shot.pixel(X, Y)).lightness() > 200;
    EXPECT_GT(Light, 20);
}

} // namespace
