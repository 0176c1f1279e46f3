/*
 * Draws a panel that always covers its parent with a skin picture cut into a three-by-three grid
 * of cells, and turns mouse drags on it into moving or resizing a target widget, which is the
 * parent unless another is set. Each mouse event is copied into a TMouse and handed to the current
 * state object. The normal state picks an edge state when a press lands on a resize band, or
 * starts a move when it lands on the surface. The null state, used while the mouse is inactive,
 * makes the whole panel a move handle. Record stores the target's bounds and the screen point at
 * each press, and every later move computes the new bounds from those values.
 */
#include "skin/BitmapWindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

// One mouse event as the states see it: the button that changed, the buttons and keys held, the
// point in the panel and the same point on the screen.
struct TBitmapWindow::TMouse {
    Qt::MouseButton Button;
    Qt::MouseButtons Buttons;
    Qt::KeyboardModifiers Modifiers;
    QPoint Pos;
    QPoint ScreenPos;

    // Drags use ScreenPos, not Pos: moving the parent also moves this panel, so a point in panel
    // coordinates would shift under the mouse during the drag.
    explicit TMouse(const QMouseEvent &AEvent)
        : Button(AEvent.button()), Buttons(AEvent.buttons()), Modifiers(AEvent.modifiers()),
          Pos(AEvent.position().toPoint()), ScreenPos(AEvent.globalPosition().toPoint())
    {}
};

// What a mouse state does by default: a press records where the drag starts and picks the state
// of the zone under the mouse, a move shows the zone's cursor, a release returns to normal.
class TBitmapWindow::TState
{
public:
    explicit TState(TBitmapWindow &AWindow) : FWindow(AWindow) {}
    virtual ~TState() = default;

    virtual void MouseDown(const TMouse &AMouse)
    {
        if (!Record(AMouse))
            return;
        if (!FWindow.HasSkin()) {
            FWindow.SelectState(FWindow.FStateNormal.get());
            return;
        }
        // A press on a band selects that band's edge state; a press on the surface gets the normal
        // state from StateOf.
        FWindow.SelectState(FWindow.StateOf(ZoneUnder(AMouse)));
    }

    virtual void MouseMove(const TMouse &AMouse)
    {
        FWindow.setCursor(FWindow.HasSkin() ? ZoneCursor(ZoneUnder(AMouse)) : Qt::ArrowCursor);
    }

    virtual void MouseUp(const TMouse &)
    {
        // Every release ends a move carried by the mouse and returns to normal, so an edge state
        // lasts only from press to release.
        FWindow.FMovingByMouse = false;
        FWindow.SelectState(FWindow.FStateNormal.get());
    }

protected:
    TZone ZoneUnder(const TMouse &AMouse) const
    {
        return ZoneAt(AMouse.Pos.x(), AMouse.Pos.y(), FWindow.width(), FWindow.height());
    }

    // Keeps the target's bounds and the mouse position at the press; false when there is no target.
    bool Record(const TMouse &AMouse)
    {
        QWidget *Target = FWindow.TargetControl();
        if (!Target)
            return false;
        FWindow.FOldParentPos = Target->pos();
        FWindow.FOldParentSize = QPoint(Target->width(), Target->height());
        FWindow.FOldMousePos = AMouse.ScreenPos;
        return true;
    }

    // Hands the drag to the platform's interactive move where there is one; otherwise the
    // following moves carry the target along by the mouse travel.
    void StartMove()
    {
        QWidget *Target = FWindow.TargetControl();
        // When the system takes the drag, FMovingByMouse stays false and FollowMove does nothing;
        // only a top-level window with a native handle can be moved this way.
        if (Target->isWindow() && Target->windowHandle() && Target->windowHandle()->startSystemMove())
            return;
        FWindow.FMovingByMouse = true;
    }

    void FollowMove(const TMouse &AMouse)
    {
        if (!FWindow.FMovingByMouse)
            return;
        QWidget *Target = FWindow.TargetControl();
        // Any button set other than the left button alone, such as a right press during the drag,
        // ends the move.
        if (!Target || AMouse.Buttons != Qt::LeftButton) {
            FWindow.FMovingByMouse = false;
            return;
        }
        // Example: a press at screen point (100,100) with the target at (20,30), and the mouse now
        // at (130,90), moves the target to (50,20).
        Target->move(FWindow.FOldParentPos + AMouse.ScreenPos - FWindow.FOldMousePos);
    }

    TBitmapWindow &FWindow;
};

// Edges inactive: the whole panel is a handle that moves the window.
class TBitmapWindow::TStateNull : public TState
{
public:
    using TState::TState;

    void MouseDown(const TMouse &AMouse) override
    {
        if (AMouse.Button == Qt::LeftButton && Record(AMouse))
            StartMove();
    }

    void MouseMove(const TMouse &AMouse) override { FollowMove(AMouse); }

    void MouseUp(const TMouse &) override { FWindow.FMovingByMouse = false; }
};

// No drag in progress: a left press on the surface moves the window, a press on a band
// switches to that band's state.
class TBitmapWindow::TStateNormal : public TState
{
public:
    using TState::TState;

    void MouseDown(const TMouse &AMouse) override
    {
        TState::MouseDown(AMouse);
        // FState == this holds only when the base press kept the normal state, that is a press on
        // the surface or on an unskinned panel; a press on a band has switched to an edge state
        // and starts no move.
        if (AMouse.Button == Qt::LeftButton && FWindow.FState == this && FWindow.TargetControl())
            StartMove();
    }

    void MouseMove(const TMouse &AMouse) override
    {
        TState::MouseMove(AMouse);
        FollowMove(AMouse);
    }
};

// A resize band held: while only the left button is down, every move sets the target's bounds
// from those recorded at the press.
class TBitmapWindow::TStateEdge : public TState
{
public:
    TStateEdge(TBitmapWindow &AWindow, TZone AZone) : TState(AWindow), FZone(AZone) {}

    void MouseMove(const TMouse &AMouse) override
    {
        TState::MouseMove(AMouse);
        QWidget *Target = FWindow.TargetControl();
        // A move made while a key is held leaves the bounds unchanged.
        if (!Target || AMouse.Buttons != Qt::LeftButton || AMouse.Modifiers != Qt::NoModifier)
            return;
        // The bounds come from the values recorded at the press each time, not from the previous
        // move, so missed events cause no drift.
        const QRect Bounds = ResizedBounds(FZone, FWindow.FOldParentPos, FWindow.FOldParentSize,
                                           AMouse.ScreenPos - FWindow.FOldMousePos);
        if (Bounds.topLeft() != Target->pos())
            Target->move(Bounds.topLeft());
        if (Bounds.size() != Target->size())
            Target->resize(Bounds.size());
    }

private:
    TZone FZone;
};

TBitmapWindow::TBitmapWindow(QWidget *AParent)
    : QWidget(AParent), FStateNull(std::make_unique<TStateNull>(*this)),
      FStateNormal(std::make_unique<TStateNormal>(*this)),
      FStateLeftTop(std::make_unique<TStateEdge>(*this, TZone::LeftTop)),
      FStateTopLine(std::make_unique<TStateEdge>(*this, TZone::TopLine)),
      FStateRightTop(std::make_unique<TStateEdge>(*this, TZone::RightTop)),
      FStateLeftLine(std::make_unique<TStateEdge>(*this, TZone::LeftLine)),
      FStateRightLine(std::make_unique<TStateEdge>(*this, TZone::RightLine)),
      FStateLeftBottom(std::make_unique<TStateEdge>(*this, TZone::LeftBottom)),
      FStateBottomLine(std::make_unique<TStateEdge>(*this, TZone::BottomLine)),
      FStateRightBottom(std::make_unique<TStateEdge>(*this, TZone::RightBottom))
{
    // Mouse tracking delivers moves with no button held, so the cursor follows the bands before
    // any press.
    FState = FStateNormal.get();
    setAutoFillBackground(false);
    setMouseTracking(true);
    FollowParent();
}

// Defined here, where the state classes are complete, because a unique_ptr can only destroy a
// complete type.
TBitmapWindow::~TBitmapWindow() = default;

TBitmapWindow::TZone TBitmapWindow::ZoneAt(int AX, int AY, int AWidth, int AHeight)
{
    // The ranges include both ends and the corners are tested first, so for a width of 100 (Right
    // 95) the point (5,2) is LeftTop, (50,2) is TopLine and (50,40) is Surface.
    constexpr int Band = 5;
    const int Right = AWidth - Band;
    const int Bottom = AHeight - Band;
    const struct {
        TZone Zone;
        int Left, Right, Top, Bottom;
    } Zones[] = {
        {TZone::LeftTop, 0, Band, 0, Band},
        {TZone::TopLine, Band, Right, 0, Band},
        {TZone::RightTop, Right, AWidth, 0, Band},
        {TZone::LeftLine, 0, Band, Band, Bottom},
        {TZone::RightLine, Right, AWidth, Band, Bottom},
        {TZone::LeftBottom, 0, Band, Bottom, AHeight},
        {TZone::BottomLine, Band, Right, Bottom, AHeight},
        {TZone::RightBottom, Right, AWidth, Bottom, AHeight},
    };
    for (const auto &Zone : Zones)
        if (AX >= Zone.Left && AX <= Zone.Right && AY >= Zone.Top && AY <= Zone.Bottom)
            return Zone.Zone;
    return TZone::Surface;
}

Qt::CursorShape TBitmapWindow::ZoneCursor(TZone AZone)
{
    switch (AZone) {
    case TZone::LeftTop:
    case TZone::RightBottom:
        return Qt::SizeFDiagCursor;
    case TZone::RightTop:
    case TZone::LeftBottom:
        return Qt::SizeBDiagCursor;
    case TZone::TopLine:
    case TZone::BottomLine:
        return Qt::SizeVerCursor;
    case TZone::LeftLine:
    case TZone::RightLine:
        return Qt::SizeHorCursor;
    case TZone::Surface:
        break;
    }
    return Qt::ArrowCursor;
}

// Example for LeftTop, rule {1,1,-1,-1}: old position (20,30), size (200,100) and travel (10,-5)
// give position (30,25) and size (190,105), so the right and bottom edges stay where they were.
// Surface keeps the old bounds.
QRect TBitmapWindow::ResizedBounds(TZone AZone, QPoint AOldPos, QPoint AOldSize, QPoint ADelta)
{
    // How much of the horizontal (dx) and vertical (dy) travel each bound takes.
    struct TRule {
        int Left, Top, Width, Height;
    };
    TRule Rule{0, 0, 0, 0};
    switch (AZone) {
    case TZone::LeftTop:
        Rule = {1, 1, -1, -1};
        break;
    case TZone::TopLine:
        Rule = {0, 1, 0, -1};
        break;
    case TZone::RightTop:
        Rule = {0, 1, 1, -1};
        break;
    case TZone::LeftLine:
        Rule = {1, 0, -1, 0};
        break;
    case TZone::RightLine:
        Rule = {0, 0, 1, 0};
        break;
    case TZone::LeftBottom:
        Rule = {1, 0, -1, 1};
        break;
    case TZone::BottomLine:
        Rule = {0, 0, 0, 1};
        break;
    case TZone::RightBottom:
        Rule = {0, 0, 1, 1};
        break;
    case TZone::Surface:
        break;
    }
    return QRect(AOldPos.x() + Rule.Left * ADelta.x(), AOldPos.y() + Rule.Top * ADelta.y(),
                 AOldSize.x() + Rule.Width * ADelta.x(), AOldSize.y() + Rule.Height * ADelta.y());
}

void TBitmapWindow::SetBitmap(const QImage &AValue)
{
    FBitmap = AValue.isNull() ? QImage() : AValue.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The cells are known at once, so the bands work before the first paint; a window whose
    // skin is taken away shows no stale frame.
    FCellWidth = FBitmap.width() / 3;
    FCellHeight = FBitmap.height() / 3;
    if (!HasSkin())
        FInternalBitmap = QImage();
    update();
}

void TBitmapWindow::SetActiveMouse(bool AValue)
{
    FActiveMouse = AValue;
    // Switching states drops any move in progress.
    FMovingByMouse = false;
    if (AValue) {
        SelectState(FStateNormal.get());
    } else {
        SelectState(FStateNull.get());
        // The null state never sets the cursor, so it is reset to the arrow here.
        setCursor(Qt::ArrowCursor);
    }
}

QWidget *TBitmapWindow::TargetControl() const
{
    // Falls back to the parent widget, which may be null; the states check for that.
    return FTargetControl ? FTargetControl.data() : parentWidget();
}

// Rebuilt on each call, so the picture matches the current size and skin.
const QImage &TBitmapWindow::InternalBitmap()
{
    RebuildInternalBitmap();
    return FInternalBitmap;
}

void TBitmapWindow::RebuildInternalBitmap()
{
    FCellWidth = FBitmap.width() / 3;
    FCellHeight = FBitmap.height() / 3;
    if (!HasSkin())
        return;
    const int W = width();
    const int H = height();
    // A panel with no area keeps no picture.
    if (W <= 0 || H <= 0) {
        FInternalBitmap = QImage();
        return;
    }
    const int Cw = FCellWidth;
    const int Ch = FCellHeight;
    const int Sw = FBitmap.width();
    const int Sh = FBitmap.height();
    if (FInternalBitmap.size() != size())
        FInternalBitmap = QImage(size(), QImage::Format_ARGB32_Premultiplied);

    QPainter Painter(&FInternalBitmap);
    // Source mode makes each copy replace the pixels, alpha included, instead of blending over
    // what is left in the reused buffer.
    Painter.setCompositionMode(QPainter::CompositionMode_Source);
    const auto Copy = [&](int ASkinX, int ASkinY, int AX, int AY) {
        Painter.drawImage(QPoint(AX, AY), FBitmap, QRect(ASkinX, ASkinY, Cw, Ch));
    };
    // The centre fills whole cells only: with a width of 95 and 10-pixel cells, the nine columns
    // reach 90, and the right edge copied at 85 covers the rest.
    for (int Column = 0; Column < W / Cw; ++Column)
        for (int Row = 0; Row < H / Ch; ++Row)
            Copy(Cw, Ch, Column * Cw, Row * Ch);
    // The edges tile from the origin and always get one copy, so a window narrower than three
    // cells still shows each of them under its corners.
    const auto Tile = [&](int ASkinX, int ASkinY, int AX, int AY, int AStepX, int AStepY) {
        do {
            Copy(ASkinX, ASkinY, AX, AY);
            AX += AStepX;
            AY += AStepY;
        } while (AX < W && AY < H);
    };
    // Tiles that pass the far end are clipped by the picture; with a width of 25 and 10-pixel
    // cells, the top edge lands at 0, 10 and 20.
    Tile(Cw, 0, 0, 0, Cw, 0);
    Tile(Cw, Sh - Ch, 0, H - Ch, Cw, 0);
    Tile(0, Ch, 0, 0, 0, Ch);
    Tile(Sw - Cw, Ch, W - Cw, 0, 0, Ch);
    // The corners are drawn last, so they lie over the ends of the edge tiles.
    Copy(0, 0, 0, 0);
    Copy(Sw - Cw, 0, W - Cw, 0);
    Copy(0, Sh - Ch, 0, H - Ch);
    Copy(Sw - Cw, Sh - Ch, W - Cw, H - Ch);
}

bool TBitmapWindow::event(QEvent *AEvent)
{
    // After a reparent the filter and geometry move to the new parent.
    if (AEvent->type() == QEvent::ParentChange)
        FollowParent();
    return QWidget::event(AEvent);
}

bool TBitmapWindow::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // When the parent is resized, the panel takes the parent's whole rect again; the event still
    // goes on to the parent.
    if (AWatched == FWatchedParent && AEvent->type() == QEvent::Resize)
        setGeometry(FWatchedParent->rect());
    return QWidget::eventFilter(AWatched, AEvent);
}

void TBitmapWindow::mousePressEvent(QMouseEvent *AEvent)
{
    QWidget::mousePressEvent(AEvent);
    // MouseDown may replace FState, so the next event reaches the new state.
    FState->MouseDown(TMouse(*AEvent));
}

void TBitmapWindow::mouseMoveEvent(QMouseEvent *AEvent)
{
    QWidget::mouseMoveEvent(AEvent);
    FState->MouseMove(TMouse(*AEvent));
}

void TBitmapWindow::mouseReleaseEvent(QMouseEvent *AEvent)
{
    QWidget::mouseReleaseEvent(AEvent);
    FState->MouseUp(TMouse(*AEvent));
}

void TBitmapWindow::paintEvent(QPaintEvent *)
{
    QPainter Painter(this);
    // Where the skin is absent or transparent, the palette's window colour shows through.
    Painter.fillRect(rect(), palette().window());
    RebuildInternalBitmap();
    if (!FInternalBitmap.isNull())
        Painter.drawImage(0, 0, FInternalBitmap);
}

TBitmapWindow::TState *TBitmapWindow::StateOf(TZone AZone) const
{
    switch (AZone) {
    case TZone::LeftTop:
        return FStateLeftTop.get();
    case TZone::TopLine:
        return FStateTopLine.get();
    case TZone::RightTop:
        return FStateRightTop.get();
    case TZone::LeftLine:
        return FStateLeftLine.get();
    case TZone::RightLine:
        return FStateRightLine.get();
    case TZone::LeftBottom:
        return FStateLeftBottom.get();
    case TZone::BottomLine:
        return FStateBottomLine.get();
    case TZone::RightBottom:
        return FStateRightBottom.get();
    case TZone::Surface:
        break;
    }
    return FStateNormal.get();
}

void TBitmapWindow::FollowParent()
{
    // Removes the filter so that the old parent's resizes no longer move this panel.
    if (FWatchedParent)
        FWatchedParent->removeEventFilter(this);
    FWatchedParent = parentWidget();
    if (!FWatchedParent)
        return;
    FWatchedParent->installEventFilter(this);
    setGeometry(FWatchedParent->rect());
    // Lowered below its siblings, so the parent's other children draw over the panel and receive
    // the mouse first.
    lower();
}
