#pragma once

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>

// The surface of a borderless window: fills its parent, paints a frame tiled from a skin picture
// cut into nine cells, and lets the user move the window by dragging the surface and resize it by
// the bands of pixels 0 to 5 from each edge.
class TBitmapWindow : public QWidget
{
    Q_OBJECT

public:
    // Where a point of the panel lies: one of the eight resize bands, or the surface.
    enum class TZone { LeftTop, TopLine, RightTop, LeftLine, RightLine, LeftBottom, BottomLine, RightBottom, Surface };

    explicit TBitmapWindow(QWidget *AParent = nullptr);
    ~TBitmapWindow() override;

    // The zone of (AX, AY) on a panel AWidth by AHeight; bounds are inclusive, first match wins.
    static TZone ZoneAt(int AX, int AY, int AWidth, int AHeight);
    static Qt::CursorShape ZoneCursor(TZone AZone);
    // Left, top, width and height of a target dragged by AZone, computed from the values
    // recorded at the press and the mouse travel since, so that the resize never drifts.
    static QRect ResizedBounds(TZone AZone, QPoint AOldPos, QPoint AOldSize, QPoint ADelta);

    const QImage &Bitmap() const { return FBitmap; }
    void SetBitmap(const QImage &AValue);
    bool ActiveMouse() const { return FActiveMouse; }
    void SetActiveMouse(bool AValue);
    QWidget *TargetControl() const;
    void SetTargetControl(QWidget *AValue) { FTargetControl = AValue; }
    const QImage &InternalBitmap();
    int CellWidth() const { return FCellWidth; }
    int CellHeight() const { return FCellHeight; }

    void RebuildInternalBitmap();

protected:
    bool event(QEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;

private:
    struct TMouse;
    class TState;
    class TStateNull;
    class TStateNormal;
    class TStateEdge;

    void FollowParent();
    bool HasSkin() const { return FCellWidth * FCellHeight != 0; }
    TState *StateOf(TZone AZone) const;
    void SelectState(TState *AState) { FState = AState; }

    QPoint FOldParentPos;
    QPoint FOldParentSize;
    QPoint FOldMousePos;
    TState *FState = nullptr;
    std::unique_ptr<TState> FStateNull;
    std::unique_ptr<TState> FStateNormal;
    std::unique_ptr<TState> FStateLeftTop;
    std::unique_ptr<TState> FStateTopLine;
    std::unique_ptr<TState> FStateRightTop;
    std::unique_ptr<TState> FStateLeftLine;
    std::unique_ptr<TState> FStateRightLine;
    std::unique_ptr<TState> FStateLeftBottom;
    std::unique_ptr<TState> FStateBottomLine;
    std::unique_ptr<TState> FStateRightBottom;
    int FCellWidth = 0;
    int FCellHeight = 0;
    QImage FBitmap;
    bool FActiveMouse = false;
    QPointer<QWidget> FTargetControl;
    QImage FInternalBitmap;
    // Set while the surface is dragged by hand, on platforms that have no interactive move.
    bool FMovingByMouse = false;
    QPointer<QWidget> FWatchedParent;
};
