#pragma once

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QImage>
#include <QRegion>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class TBlockBase;
class TBlockScreen;
class TJsonData;

// The block being moved and where it lands: the block it goes after, or the screen for the
// free canvas. Travels in the event the canvas posts to itself.
struct TMessageAddBlock {
    TBlockBase *FSelected = nullptr;
    TBlockBase *FTarget = nullptr;
};

// The drawing surface of the block editor: owns the block tree through its screen, paints it
// through an off-screen picture, and turns mouse gestures into block moves. A press lifts the
// block under the mouse (with everything inside it) onto the free canvas, moving drags it, and
// the release drops it after the block whose drop strip lies under its top-left corner.
class TBlockCoding : public QWidget
{
    Q_OBJECT

public:
    // The re-parenting event the canvas posts to itself, so that a lift and a drop apply in
    // order and after the mouse handler that asked for them has returned.
    static const QEvent::Type WM_ADDBLOCK;
    static constexpr int InitialWidth = 1920;
    static constexpr int InitialHeight = 1080;

    explicit TBlockCoding(QWidget *AParent = nullptr);
    ~TBlockCoding() override;

    // The block icons, one per block kind (30 by 30); owned by whoever supplies them.
    const std::vector<QImage> *ImageList() const { return FImageList; }
    void SetImageList(const std::vector<QImage> *AValue) { FImageList = AValue; }
    TBlockScreen &BlockScreen() const { return *FBlockScreen; }
    QColor BackgroundColor() const { return FBackgroundColor; }
    // Takes effect at the next paint.
    void SetBackgroundColor(const QColor &AValue) { FBackgroundColor = AValue; }
    // The program the setup block holds (empty without a setup block).
    std::string Code() const;

    // Builds the block a definition record describes, not yet placed; none for a record whose
    // "Type" names no block kind.
    std::unique_ptr<TBlockBase> CreateBlock(const TJsonData &AJsonData);
    // How far below a bar's top its caption starts.
    int GetTextTop() const;
    void SetCanvasSize(int AWidth, int AHeight);

    // The block being dragged and its drop target; none while idle.
    TBlockBase *Selected() const { return FSelected; }
    TBlockBase *Target() const { return FTarget; }
    int StartX() const { return FStartX; }
    int StartY() const { return FStartY; }
    int CurrentX() const { return FCurrentX; }
    int CurrentY() const { return FCurrentY; }

    void DrawIcon(QPainter &ACanvas, int AIndex, int AX, int AY) const;
    // Forgets the drag and the moves not yet applied once the screen has let its blocks go.
    void BlocksCleared();
    // Grows the canvas to reach the given right and bottom edges; it never shrinks.
    void GrowTo(int ARight, int ABottom);

signals:
    // A block was dropped where it joins nothing but over another block, and was moved aside
    // so that it does not look as if it had joined.
    void DropMissed();
    // A block was dropped where it joined a block or lies clear of the others.
    void DropWorked();

protected:
    bool event(QEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;

private:
    void MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int AX, int AY);
    void MouseMove(Qt::KeyboardModifiers AShift, int AX, int AY);
    void MouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int AX, int AY);
    void do_WM_ADDBLOCK(const TMessageAddBlock &AMessage);
    void do_PostAddBlock(TBlockBase *ASelected, TBlockBase *ATarget);
    QRegion do_DragMarks() const;
    // Ends the drag at the last mouse point, as a release does.
    void do_Drop(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift);
    // Moves a loose block right, past every loose block it lies over; whether it had to move.
    bool do_MoveClear(TBlockBase &ABlock);

    TBlockBase *FSelected = nullptr;
    TBlockBase *FTarget = nullptr;
    // Holds the part of the canvas being painted, at the screen's pixel density.
    QImage FBitmap;
    QFont FFont;
    int FTextTop = 0;
    std::unique_ptr<TBlockScreen> FBlockScreen;
    int FStartX = 0;
    int FStartY = 0;
    int FCurrentX = 0;
    int FCurrentY = 0;
    QColor FBackgroundColor = QColor(255, 255, 255);
    const std::vector<QImage> *FImageList = nullptr;
};
