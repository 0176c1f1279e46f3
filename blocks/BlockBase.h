#pragma once

#include <QColor>

#include <memory>
#include <string>
#include <vector>

#include "blocks/BlockRect.h"

class QPainter;
class TBlockCoding;

// A single bar of the block canvas: a statement's bar, and bare as the top drop zone of a
// container. Every block knows its canvas, its parent and where it sits relative to it; the
// kinds below override layout, hit testing, drawing and code generation.
class TBlockBase
{
public:
    static constexpr int BarHeight = 32;
    static constexpr int LeftBarWidth = 32;
    static constexpr int DefaultWidth = 400;
    // The lower part of a block onto which a dragged block's corner drops; the strip reaches as
    // far again below the block, over the upper half of the bar that follows, so that the
    // strips of a container's blocks meet and a block put back where it was joins there.
    static constexpr int DropStripHeight = 16;
    // How far left of the block its strip begins: a corner a little over the left bar still
    // sits over the slot to the eye.
    static constexpr int DropStripLeftReach = LeftBarWidth / 2;

    explicit TBlockBase(TBlockCoding *ABlockCoding);
    virtual ~TBlockBase();
    TBlockBase(const TBlockBase &) = delete;
    TBlockBase &operator=(const TBlockBase &) = delete;

    // Recomputes this block's layout after a change and passes the change up to the parent.
    virtual void Arrange();
    // The absolute drop strip, NowhereRect when nothing may be dropped here.
    virtual TBlockRect GetHitArea();
    virtual void SetSelected(bool Value);
    // The Python text of this block at the indentation level AIndent: lines joined by CR LF,
    // one TAB per level, no line end after the last line.
    virtual std::string GetCode(int AIndent);
    // The innermost block whose painted bars contain the point, or none.
    virtual TBlockBase *SelectBlock(int AX, int AY);
    // The block whose drop strip contains the point, or none.
    virtual TBlockBase *FindHitArea(int AX, int AY);
    virtual void Clear();
    // Puts ABlockBase directly after ATarget in this block (at the top when ATarget is the top
    // drop zone). A block that has a parent is taken from it first; one without a parent is
    // adopted.
    virtual void Add(TBlockBase *ATarget, TBlockBase *ABlockBase);
    // Takes ABlockBase out of this block and hands it to the caller.
    virtual std::unique_ptr<TBlockBase> Remove(TBlockBase *ABlockBase);
    virtual void Draw(QPainter &ACanvas);
    // Hooks the canvas calls on the dragged block.
    virtual void MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int AX, int AY);
    virtual void MouseMove(Qt::KeyboardModifiers AShift, int AX, int AY);
    virtual void MouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int AX, int AY);

    // The class name the debug lines show, such as "TBlockExecute".
    virtual const char *ClassName() const { return "TBlockBase"; }

    TBlockBase *Parent() const { return FParent; }
    void SetParent(TBlockBase *AValue) { FParent = AValue; }
    // Absolute position, the drag offset included while the block is dragged.
    int X() const;
    int Y() const;
    // Writing sets the position relative to the parent.
    void SetX(int AValue) { FX = AValue; }
    void SetY(int AValue) { FY = AValue; }
    int Width() const { return FWidth; }
    void SetWidth(int AValue);
    int Height() const { return FHeight; }
    void SetHeight(int AValue) { FHeight = AValue; }
    int Right() const { return X() + FWidth; }
    int Bottom() const { return Y() + FHeight; }
    TBlockRect HitArea() { return GetHitArea(); }
    // How far up from the block's lower edge its drop strip reaches.
    void SetDropStripHeight(int AValue) { FDropStripHeight = AValue; }
    bool Selected() const { return FSelected; }
    QColor Color() const { return FColor; }
    void SetColor(const QColor &AValue) { FColor = AValue; }
    QColor TitleColor() const { return FTitleColor; }
    void SetTitleColor(const QColor &AValue) { FTitleColor = AValue; }
    const std::string &Title() const { return FTitle; }
    void SetTitle(const std::string &AValue) { FTitle = AValue; }
    const std::vector<std::string> &Code() const { return FCode; }
    // Splits the text into lines at CR LF, CR or LF, as a line list takes a text.
    void SetCodeText(const std::string &AText);
    int IconIndex() const { return FIconIndex; }
    void SetIconIndex(int AValue) { FIconIndex = AValue; }
    const std::vector<TBlockRect> &BlockArea() const { return FBlockArea; }
    TBlockCoding *BlockCoding() const { return FBlockCoding; }

    // Moves the block by the distance a drag has covered, once the drag ends.
    void Shift(int ADX, int ADY);
    // The absolute origin of a parent's children, without any drag offset: none and the screen
    // are at (0, 0).
    static void GetOrigin(const TBlockBase *AParent, int &AX, int &AY);
    // Whether a block sits loose on the screen.
    bool IsTopLevel() const;
    bool IsInBlockArea(int AX, int AY) const;
    // Fills the drop strip in red while this block is the drop target.
    void DrawHitArea(QPainter &ACanvas);

protected:
    // The own lines at the indentation level, each after a line break unless first.
    void AppendOwnLines(std::string &AText, int AIndent) const;
    void DrawTitle(QPainter &ACanvas);
    // The strip along the lower edge of the block and over the upper half of what follows it.
    TBlockRect BottomStrip() const;
    // Fills Left .. Right - 1 by Top .. Bottom - 1 with AFill, its outermost pixels in AOutline.
    static void Rectangle(QPainter &ACanvas, const TBlockRect &ARect, const QColor &AOutline, const QColor &AFill);
    // A line along one axis that stops one pixel short of its end point.
    static void Line(QPainter &ACanvas, int AX1, int AY1, int AX2, int AY2, const QColor &AColor);

    int FIconIndex = -1;
    int FWidth = DefaultWidth;
    int FX = 0;
    int FY = 0;
    int FHeight = BarHeight;
    TBlockBase *FParent = nullptr;
    QColor FColor;
    bool FSelected = false;
    std::string FTitle;
    std::vector<std::string> FCode;
    QColor FTitleColor;
    std::vector<TBlockRect> FBlockArea;
    TBlockCoding *FBlockCoding;
    int FDropStripHeight = DropStripHeight;
};

// n TAB characters; none for n <= 0.
std::string Indent(int ALevel);
// Appends APiece to AText, after CR LF unless AText is still empty.
void AppendWithSeparator(std::string &AText, const std::string &APiece);
