/*
 * Tests a skinned panel, TBitmapWindow, that fills a frameless target window. It checks which edge
 * zone a point falls in and the cursor that zone gets, how dragging a band resizes the target or
 * dragging the surface moves it, and how the frame is tiled from a three by three skin. Each
 * fixture test builds a 300 by 400 window with the panel as its child and waits until the panel
 * has taken the window's size. It then drives the panel with mouse events sent straight to it, so
 * no real pointer is needed. Every drag position is computed from the press's screen position, so
 * a panel that added up the moves instead of measuring from the press would fail.
 */
#include "skin/BitmapWindow.h"
#include "skin/BitmapButton.h"

#include "common/Wait.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

using TZone = TBitmapWindow::TZone;

// Side of each skin cell in pixels; the skin is three cells each way.
constexpr int CCell = 40;

QColor CellColor(int ARow, int AColumn)
{
    // Row and column step red and green by 90, so every cell gets its own colour and all values
    // stay within 0 to 255 for rows and columns 0 to 2: cell (0, 0) is (30, 30, 120) and cell (2,
    // 1) is (210, 120, 120).
    return QColor(30 + ARow * 90, 30 + AColumn * 90, 120);
}

// A 120 by 120 skin whose nine cells each have their own colour, so every pixel of a frame
// tells which cell it was copied from.
QImage NineColourSkin()
{
    // Each cell fills its own 40 by 40 square, with Column scaling X and Row scaling Y.
    QImage Result(3 * CCell, 3 * CCell, QImage::Format_ARGB32);
    for (int Row = 0; Row < 3; ++Row)
        for (int Column = 0; Column < 3; ++Column)
            for (int Y = 0; Y < CCell; ++Y)
                for (int X = 0; X < CCell; ++X)
                    Result.setPixelColor(Column * CCell + X, Row * CCell + Y, CellColor(Row, Column));
    return Result;
}

// A frameless window with a skinned panel filling it, shown on the offscreen screen.
class BitmapWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window has no parent and is owned by the unique_ptr; the panel is its child, so it
        // is deleted along with the window.
        FTarget = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        FTarget->setGeometry(100, 200, 300, 400);
        FPanel = new TBitmapWindow(FTarget.get());
        FPanel->SetBitmap(NineColourSkin());
        // Edge zones are switched on here; the drag cases that switch them off expect a corner to
        // move the window instead.
        FPanel->SetActiveMouse(true);
        FTarget->show();
        // The assertion stops the test if the panel never takes the window's size.
        ASSERT_TRUE(WaitUntil([this] { return FPanel->size() == QSize(300, 400); }));
        // Read back after showing, so later comparisons use the geometry the window actually got.
        FStart = FTarget->geometry();
    }

    void Send(QEvent::Type AType, QPoint APos, Qt::MouseButton AButton, Qt::MouseButtons AButtons,
              Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        // The screen position is the window's position plus APos, which holds because the panel
        // fills the window from its origin; sendEvent delivers synchronously, so the effect is
        // visible on return.
        QMouseEvent Event(AType, QPointF(APos), QPointF(FTarget->pos() + APos), AButton, AButtons, AModifiers);
        QApplication::sendEvent(FPanel, &Event);
    }

    // A move to APos whose screen position is the press's screen position plus ATravel.
    void DragBy(QPoint APressScreen, QPoint ATravel, Qt::MouseButtons AButtons,
                Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        const QPoint Screen = APressScreen + ATravel;
        // The local position is derived back from the screen position, and the trigger button is
        // NoButton, with the held buttons in AButtons, as for any move.
        QMouseEvent Event(QEvent::MouseMove, QPointF(Screen - FTarget->pos()), QPointF(Screen), Qt::NoButton, AButtons,
                          AModifiers);
        QApplication::sendEvent(FPanel, &Event);
    }

    std::unique_ptr<QWidget> FTarget;
    TBitmapWindow *FPanel = nullptr;
    QRect FStart;
};

// A point, the zone ZoneAt must give it on a 300 by 400 panel, and the cursor the panel must show
// there.
struct TZoneCase {
    QPoint At;
    TZone Zone;
    Qt::CursorShape Cursor;
};

// On a 300 by 400 panel: bounds are inclusive and the earlier zone wins where two meet.
const TZoneCase CZoneCases[] = {
    {{5, 5}, TZone::LeftTop, Qt::SizeFDiagCursor},      {{6, 3}, TZone::TopLine, Qt::SizeVerCursor},
    {{0, 0}, TZone::LeftTop, Qt::SizeFDiagCursor},      {{295, 0}, TZone::TopLine, Qt::SizeVerCursor},
    {{296, 0}, TZone::RightTop, Qt::SizeBDiagCursor},   {{300, 5}, TZone::RightTop, Qt::SizeBDiagCursor},
    {{0, 6}, TZone::LeftLine, Qt::SizeHorCursor},       {{5, 395}, TZone::LeftLine, Qt::SizeHorCursor},
    {{298, 200}, TZone::RightLine, Qt::SizeHorCursor},  {{3, 396}, TZone::LeftBottom, Qt::SizeBDiagCursor},
    {{150, 399}, TZone::BottomLine, Qt::SizeVerCursor}, {{299, 399}, TZone::RightBottom, Qt::SizeFDiagCursor},
    {{6, 6}, TZone::Surface, Qt::ArrowCursor},          {{150, 200}, TZone::Surface, Qt::ArrowCursor},
    {{301, 200}, TZone::Surface, Qt::ArrowCursor},
};

// The cases put the corner bands at 0 to 5 on the left and top, since (5, 5) is a corner while (6,
// 3) and (0, 6) are not, and from 296 on the right, since (296, 0) is a corner while (295, 0) is
// not; (301, 200), outside the panel, counts as surface.
TEST_F(BitmapWindowTest, ZonesAndTheirCursors)
{
    for (const TZoneCase &Case : CZoneCases) {
        SCOPED_TRACE(testing::Message() << "at " << Case.At.x() << "," << Case.At.y());
        // The static ZoneAt and the cursor the panel sets after a move without buttons must agree
        // for each point.
        EXPECT_EQ(TBitmapWindow::ZoneAt(Case.At.x(), Case.At.y(), 300, 400), Case.Zone);
        Send(QEvent::MouseMove, Case.At, Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(FPanel->cursor().shape(), Case.Cursor);
    }
}

// How much of the mouse travel (dx, dy) each bound of the target takes while a band is dragged.
struct TResizeCase {
    TZone Zone;
    QPoint Press;
    // Each factor is -1, 0 or 1 times dx or dy; for LeftTop, a drag by (13, -7) moves the left
    // edge 13 right and narrows the width by 13, and raises the top 7 and adds 7 to the height.
    int Left, Top, Width, Height;
};

// Each press lies 2 or 3 pixels inside its band, with the side bands pressed at the middle of
// their side.
const TResizeCase CResizeCases[] = {
    {TZone::LeftTop, {2, 2}, 1, 1, -1, -1},      {TZone::TopLine, {150, 2}, 0, 1, 0, -1},
    {TZone::RightTop, {297, 2}, 0, 1, 1, -1},    {TZone::LeftLine, {2, 200}, 1, 0, -1, 0},
    {TZone::RightLine, {297, 200}, 0, 0, 1, 0},  {TZone::LeftBottom, {2, 397}, 1, 0, -1, 1},
    {TZone::BottomLine, {150, 397}, 0, 0, 0, 1}, {TZone::RightBottom, {297, 397}, 0, 0, 1, 1},
};

QRect Expected(const QRect &AStart, const TResizeCase &ACase, QPoint ATravel)
{
    // For RightBottom (0, 0, 1, 1) and a travel of (13, -7), the start (100, 200, 300, 400)
    // becomes (100, 200, 313, 393).
    return QRect(AStart.left() + ACase.Left * ATravel.x(), AStart.top() + ACase.Top * ATravel.y(),
                 AStart.width() + ACase.Width * ATravel.x(), AStart.height() + ACase.Height * ATravel.y());
}

// ResizedBounds takes the zone, the start corner, the start size as a point and the whole travel
// since the press; zero travel must give back the start.
TEST(BitmapWindowArithmetic, ResizedBoundsTakeTheTravelPerBand)
{
    const QRect Start(100, 200, 300, 400);
    for (const TResizeCase &Case : CResizeCases)
        for (const QPoint Travel : {QPoint(13, -7), QPoint(-40, 25), QPoint(0, 0)}) {
            SCOPED_TRACE(testing::Message()
                         << "zone " << int(Case.Zone) << " travel " << Travel.x() << "," << Travel.y());
            EXPECT_EQ(TBitmapWindow::ResizedBounds(Case.Zone, Start.topLeft(), QPoint(300, 400), Travel),
                      Expected(Start, Case, Travel));
        }
    // The surface is not a band, so any travel leaves the bounds unchanged.
    EXPECT_EQ(TBitmapWindow::ResizedBounds(TZone::Surface, Start.topLeft(), QPoint(300, 400), QPoint(9, 9)), Start);
}

TEST_F(BitmapWindowTest, DraggingABandResizesFromThePressWithoutDrift)
{
    for (const TResizeCase &Case : CResizeCases) {
        SCOPED_TRACE(testing::Message() << "zone " << int(Case.Zone));
        // Each case restarts from the same geometry, and waits because the window may apply the
        // new geometry only later.
        FTarget->setGeometry(FStart);
        ASSERT_TRUE(WaitUntil([this] { return FTarget->geometry() == FStart; }));
        const QPoint PressScreen = FTarget->pos() + Case.Press;
        // The pointer hovers over the press point first, as a real pointer does before a press.
        Send(QEvent::MouseMove, Case.Press, Qt::NoButton, Qt::NoButton);
        Send(QEvent::MouseButtonPress, Case.Press, Qt::LeftButton, Qt::LeftButton);
        for (const QPoint Travel : {QPoint(13, -7), QPoint(25, 31), QPoint(-20, 12)}) {
            DragBy(PressScreen, Travel, Qt::LeftButton);
            // Each expectation measures from FStart with the whole travel, not from the previous
            // step, so summing the moves would give the wrong bounds by the second step.
            EXPECT_EQ(FTarget->geometry(), Expected(FStart, Case, Travel));
        }
        const QRect Released = FTarget->geometry();
        // A last move with no button held comes before the release, at the same point.
        DragBy(PressScreen, QPoint(-20, 12), Qt::NoButton);
        Send(QEvent::MouseButtonRelease, FTarget->mapFromGlobal(PressScreen + QPoint(-20, 12)), Qt::LeftButton,
             Qt::NoButton);
        DragBy(PressScreen, QPoint(60, 60), Qt::LeftButton);
        // After the release, a move with the left button held must not resize.
        EXPECT_EQ(FTarget->geometry(), Released) << "a move after the release still resized";
    }
}

// A press and a drag by (30, 20), then the release and one more drag with the left button held.
struct TDragCase {
    const char *Name;
    // Whether the panel has a skin.
    bool Skin;
    // The value given to SetActiveMouse.
    bool ActiveMouse;
    QPoint Press;
    Qt::MouseButton Button;
    Qt::KeyboardModifiers Modifiers;
    // The cursor expected after hovering over the press point.
    Qt::CursorShape CursorAtPress;
    // Whether the window must end up translated by the travel.
    bool Moves;
    // Whether the window must end up grown by the travel.
    bool Resizes;
};

// Only a left press without modifiers acts, and zones resize only with a skin and active edges;
// otherwise a corner press behaves like a surface press and moves the window.
const TDragCase CDragCases[] = {
    {"left on the surface moves", true, true, {150, 200}, Qt::LeftButton, Qt::NoModifier, Qt::ArrowCursor, true, false},
    {"right on a corner neither moves nor resizes",
     true,
     true,
     {297, 397},
     Qt::RightButton,
     Qt::NoModifier,
     Qt::SizeFDiagCursor,
     false,
     false},
    {"right on the surface does not move",
     true,
     true,
     {150, 200},
     Qt::RightButton,
     Qt::NoModifier,
     Qt::ArrowCursor,
     false,
     false},
    {"shift held on a corner does not resize",
     true,
     true,
     {297, 397},
     Qt::LeftButton,
     Qt::ShiftModifier,
     Qt::SizeFDiagCursor,
     false,
     false},
    {"left on a corner resizes",
     true,
     true,
     {297, 397},
     Qt::LeftButton,
     Qt::NoModifier,
     Qt::SizeFDiagCursor,
     false,
     true},
    {"no skin: a corner moves", false, true, {2, 2}, Qt::LeftButton, Qt::NoModifier, Qt::ArrowCursor, true, false},
    {"inactive edges: a corner moves",
     true,
     false,
     {2, 2},
     Qt::LeftButton,
     Qt::NoModifier,
     Qt::ArrowCursor,
     true,
     false},
    {"inactive edges: the surface moves",
     true,
     false,
     {150, 200},
     Qt::LeftButton,
     Qt::NoModifier,
     Qt::ArrowCursor,
     true,
     false},
};

// Every case that resizes presses at the right-bottom corner, so growing the size by the travel
// gives the whole expected rectangle: (300, 400) becomes (330, 420).
TEST_F(BitmapWindowTest, PressesMoveResizeOrLeaveTheWindow)
{
    const QPoint Travel(30, 20);
    for (const TDragCase &Case : CDragCases) {
        SCOPED_TRACE(Case.Name);
        // Skin and edge settings are set again in each case, since earlier cases change them.
        FPanel->SetBitmap(Case.Skin ? NineColourSkin() : QImage());
        FPanel->SetActiveMouse(Case.ActiveMouse);
        FTarget->setGeometry(FStart);
        ASSERT_TRUE(WaitUntil([this] { return FTarget->geometry() == FStart; }));
        const QPoint PressScreen = FTarget->pos() + Case.Press;

        Send(QEvent::MouseMove, Case.Press, Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(FPanel->cursor().shape(), Case.CursorAtPress);
        Send(QEvent::MouseButtonPress, Case.Press, Case.Button, Case.Button, Case.Modifiers);
        DragBy(PressScreen, Travel, Case.Button, Case.Modifiers);

        QRect Want = FStart;
        if (Case.Moves)
            Want.translate(Travel);
        if (Case.Resizes)
            Want.setSize(FStart.size() + QSize(Travel.x(), Travel.y()));
        EXPECT_EQ(FTarget->geometry(), Want);

        const QRect Released = FTarget->geometry();
        Send(QEvent::MouseButtonRelease, FTarget->mapFromGlobal(PressScreen + Travel), Case.Button, Qt::NoButton);
        // (60, 40) with the left button held must leave the window where the release left it.
        DragBy(PressScreen, Travel * 2, Qt::LeftButton);
        EXPECT_EQ(FTarget->geometry(), Released) << "the release did not end the drag";
    }
}

TEST_F(BitmapWindowTest, PressOnAButtonStaysOnTheButton)
{
    // The button is a child of the panel at (100, 100), so its (5, 5) is the panel's (105, 105).
    auto *Button = new TBitmapButton(FPanel);
    Button->SetBitmap(QImage(96, 24, QImage::Format_ARGB32));
    Button->move(100, 100);
    Button->show();
    QMouseEvent Press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(FTarget->pos() + QPoint(105, 105)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The press goes to the button, not the panel, so the following move sent to the panel must
    // not move the window.
    QApplication::sendEvent(Button, &Press);
    DragBy(FTarget->pos() + QPoint(105, 105), QPoint(40, 40), Qt::LeftButton);
    EXPECT_EQ(FTarget->geometry(), FStart);
}

// Points of a frame and the skin cell (row, column) each must come from.
struct TFrameCase {
    // The panel size to lay out, and five points with the skin cell each must show.
    QSize Size;
    struct {
        QPoint At;
        int Row, Column;
    } Samples[5];
};

// At 200 by 160, the middle of each side comes from the matching edge cell and the corners from
// the corner cells; at 130 by 100, the right edge starts at 130 - 40 = 90 and the bottom at 100 -
// 40 = 60, so (95, 50) is right edge and (85, 50) is centre; at 50 by 50, the last corner covers
// the middle.
const TFrameCase CFrameCases[] = {
    {{200, 160}, {{{100, 80}, 1, 1}, {{100, 5}, 0, 1}, {{100, 155}, 2, 1}, {{5, 80}, 1, 0}, {{195, 80}, 1, 2}}},
    {{200, 160}, {{{0, 0}, 0, 0}, {{199, 0}, 0, 2}, {{0, 159}, 2, 0}, {{199, 159}, 2, 2}, {{80, 40}, 1, 1}}},
    // Not whole cells: the right and bottom edges cover the strips the centre tiling leaves.
    {{130, 100}, {{{85, 50}, 1, 1}, {{95, 50}, 1, 2}, {{60, 70}, 2, 1}, {{125, 20}, 0, 2}, {{60, 20}, 0, 1}}},
    // Narrower than three cells: every edge once, and the corners overlap, the last one on top.
    {{50, 50}, {{{5, 5}, 0, 0}, {{45, 5}, 0, 2}, {{5, 45}, 2, 0}, {{45, 45}, 2, 2}, {{25, 25}, 2, 2}}},
};

// Both the composed frame and what the panel paints through grab() must show the expected cell at
// each point.
TEST_F(BitmapWindowTest, FrameIsTiledFromTheNineCells)
{
    for (const TFrameCase &Case : CFrameCases) {
        SCOPED_TRACE(testing::Message() << Case.Size.width() << "x" << Case.Size.height());
        // Only the window is resized; the panel must follow it.
        FTarget->resize(Case.Size);
        ASSERT_TRUE(WaitUntil([&] { return FPanel->size() == Case.Size; }));
        const QImage Frame = FPanel->InternalBitmap();
        ASSERT_EQ(Frame.size(), Case.Size);
        // Cells are the skin's size split in three: 120 / 3 = 40.
        EXPECT_EQ(FPanel->CellWidth(), CCell);
        EXPECT_EQ(FPanel->CellHeight(), CCell);
        const QImage Painted = FPanel->grab().toImage();
        for (const auto &Sample : Case.Samples) {
            SCOPED_TRACE(testing::Message() << "at " << Sample.At.x() << "," << Sample.At.y());
            EXPECT_EQ(Frame.pixelColor(Sample.At), CellColor(Sample.Row, Sample.Column));
            EXPECT_EQ(Painted.pixelColor(Sample.At), CellColor(Sample.Row, Sample.Column));
        }
    }
}

TEST_F(BitmapWindowTest, WithoutASkinThereIsNoFrame)
{
    // The fixture sets a skin, so a frame exists before it is cleared.
    ASSERT_FALSE(FPanel->InternalBitmap().isNull());
    FPanel->SetBitmap(QImage());
    EXPECT_TRUE(FPanel->InternalBitmap().isNull());
    // A null skin leaves no frame, at least one cell dimension is zero, and a point that would be
    // a corner gets the arrow cursor.
    EXPECT_EQ(FPanel->CellWidth() * FPanel->CellHeight(), 0);
    Send(QEvent::MouseMove, QPoint(2, 2), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(FPanel->cursor().shape(), Qt::ArrowCursor);
}

// The panel follows its own window's size, while SetTargetControl sends moves to another widget: a
// surface press dragged by (7, 9) moves Other from (10, 20) to (17, 29) and leaves FTarget's size
// alone.
TEST_F(BitmapWindowTest, PanelFollowsItsWindowAndAnotherTarget)
{
    FTarget->resize(420, 310);
    EXPECT_TRUE(WaitUntil([this] { return FPanel->size() == QSize(420, 310); }));

    QWidget Other(nullptr, Qt::FramelessWindowHint);
    Other.setGeometry(10, 20, 200, 100);
    FPanel->SetTargetControl(&Other);
    EXPECT_EQ(FPanel->TargetControl(), &Other);
    // The screen point still comes from FTarget, because the panel still sits inside it.
    const QPoint PressScreen = FTarget->pos() + QPoint(150, 150);
    Send(QEvent::MouseButtonPress, QPoint(150, 150), Qt::LeftButton, Qt::LeftButton);
    DragBy(PressScreen, QPoint(7, 9), Qt::LeftButton);
    EXPECT_EQ(Other.pos(), QPoint(17, 29));
    EXPECT_EQ(FTarget->size(), QSize(420, 310));
}

} // namespace
