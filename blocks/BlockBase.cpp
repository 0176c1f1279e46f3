/*
 * Gives every block kind its shared behaviour. A block stores its place relative to its parent; X
 * and Y add up the parents' places as far as the screen, plus the drag distance while the block is
 * selected. Hit testing, drawing and the drop strip all work from those absolute values. Drawing
 * paints the bars, then the red drop strip if this block is the target, then the icon and caption.
 * Code is the block's own lines, indented. The container hooks do nothing here.
 */
#include "blocks/BlockBase.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

#include "blocks/BlockCoding.h"
#include "blocks/BlockScreen.h"
#include "blocks/Container.h"
#include "support/ZunaLibBase.h"

namespace {

const QColor CSilver(192, 192, 192);
const QColor CRed(255, 0, 0);
// The caption starts this far right of the block's left edge, which clears the icon drawn at Left
// + 1.
constexpr int CTitleLeft = 36;

} // namespace

// For example Indent(2) gives two TABs, while Indent(-1) gives an empty string, as do 0 and any
// negative level.
std::string Indent(int ALevel)
{
    return ALevel > 0 ? std::string(static_cast<std::size_t>(ALevel), '\t') : std::string();
}

void AppendWithSeparator(std::string &AText, const std::string &APiece)
{
    if (!AText.empty())
        AText += "\r\n";
    AText += APiece;
}

// The single starting bar is in block-relative coordinates and spans the default width and one bar
// height.
TBlockBase::TBlockBase(TBlockCoding *ABlockCoding)
    : FColor(0, 0, 0), FTitleColor(255, 255, 255), FBlockArea{{0, 0, DefaultWidth, BarHeight}},
      FBlockCoding(ABlockCoding)
{}

TBlockBase::~TBlockBase() = default;

void TBlockBase::Arrange()
{}

TBlockRect TBlockBase::GetHitArea()
{
    // A dragged block offers no strip, so the drag can never find the block itself as its own drop
    // target.
    return FSelected ? NowhereRect : BottomStrip();
}

void TBlockBase::SetSelected(bool Value)
{
    FSelected = Value;
}

std::string TBlockBase::GetCode(int AIndent)
{
    std::string Result;
    AppendOwnLines(Result, AIndent);
    return Result;
}

TBlockBase *TBlockBase::SelectBlock(int AX, int AY)
{
    return IsInBlockArea(AX, AY) ? this : nullptr;
}

// A loose single block is never a target: only blocks inside a container take a block after them.
TBlockBase *TBlockBase::FindHitArea(int AX, int AY)
{
    // A container passes this check even when it sits loose on the screen.
    if (dynamic_cast<TContainer *>(this) == nullptr && IsTopLevel())
        return nullptr;
    return IsInRect(AX, AY, GetHitArea()) ? this : nullptr;
}

void TBlockBase::Clear()
{}

void TBlockBase::Add(TBlockBase *, TBlockBase *)
{}

std::unique_ptr<TBlockBase> TBlockBase::Remove(TBlockBase *)
{
    return nullptr;
}

void TBlockBase::Draw(QPainter &ACanvas)
{
    const int Left = X();
    const int Top = Y();
    // Each relative bar is moved to the absolute position and outlined in silver. The red strip
    // and the caption are drawn after the bars, so they stay on top.
    for (const TBlockRect &Area : FBlockArea)
        Rectangle(ACanvas, Area.Offset(Left, Top), CSilver, FColor);
    DrawHitArea(ACanvas);
    DrawTitle(ACanvas);
}

void TBlockBase::MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{}

void TBlockBase::MouseMove(Qt::KeyboardModifiers, int, int)
{}

void TBlockBase::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{}

int TBlockBase::X() const
{
    int OriginX = 0;
    int OriginY = 0;
    GetOrigin(FParent, OriginX, OriginY);
    // For example, FX 10 inside a parent at FX 50 on the screen gives 60. If the block is selected
    // and the mouse has moved from 100 to 130, X gives 90.
    return FX + OriginX + (FSelected ? FBlockCoding->CurrentX() - FBlockCoding->StartX() : 0);
}

int TBlockBase::Y() const
{
    int OriginX = 0;
    int OriginY = 0;
    GetOrigin(FParent, OriginX, OriginY);
    return FY + OriginY + (FSelected ? FBlockCoding->CurrentY() - FBlockCoding->StartY() : 0);
}

// The bars keep their left edges; only the 32 pixel wide left bar of a container keeps its width.
void TBlockBase::SetWidth(int AValue)
{
    // Leaving early skips the Arrange call when the width has not changed.
    if (AValue == FWidth)
        return;
    FWidth = AValue;
    // For example, a bar {0, 0, 400, 32} becomes {0, 0, 500, 32} for width 500. A bar exactly
    // LeftBarWidth wide keeps its right edge.
    for (TBlockRect &Area : FBlockArea)
        if (Area.Width() != LeftBarWidth)
            Area.Right = AValue;
    Arrange();
}

void TBlockBase::SetCodeText(const std::string &AText)
{
    FCode = SplitLines(AText);
}

void TBlockBase::Shift(int ADX, int ADY)
{
    FX += ADX;
    FY += ADY;
}

void TBlockBase::GetOrigin(const TBlockBase *AParent, int &AX, int &AY)
{
    AX = 0;
    AY = 0;
    // The loop stops at the screen, so the screen's own place is never added. A parent at (50, 20)
    // inside a parent at (10, 5) gives (60, 25).
    for (const TBlockBase *Block = AParent; Block && !dynamic_cast<const TBlockScreen *>(Block);
         Block = Block->FParent) {
        AX += Block->FX;
        AY += Block->FY;
    }
}

bool TBlockBase::IsTopLevel() const
{
    return dynamic_cast<const TBlockScreen *>(FParent) != nullptr;
}

bool TBlockBase::IsInBlockArea(int AX, int AY) const
{
    const int Left = X();
    const int Top = Y();
    for (const TBlockRect &Area : FBlockArea)
        if (IsInRect(AX, AY, Area.Offset(Left, Top)))
            return true;
    return false;
}

void TBlockBase::AppendOwnLines(std::string &AText, int AIndent) const
{
    for (const std::string &Line : FCode)
        AppendWithSeparator(AText, Indent(AIndent) + Line);
}

void TBlockBase::DrawHitArea(QPainter &ACanvas)
{
    if (FBlockCoding->Target() != this)
        return;
    Rectangle(ACanvas, GetHitArea(), CRed, CRed);
}

void TBlockBase::DrawTitle(QPainter &ACanvas)
{
    const int Left = X();
    const int Top = Y();
    if (FIconIndex >= 0)
        FBlockCoding->DrawIcon(ACanvas, FIconIndex, Left + 1, Top + 1);
    if (FTitle.empty())
        return;
    ACanvas.setPen(FTitleColor);
    // The baseline is the top plus the text top plus the ascent, which centres the text vertically
    // in the bar.
    ACanvas.drawText(Left + CTitleLeft, Top + FBlockCoding->GetTextTop() + ACanvas.fontMetrics().ascent(),
                     QString::fromStdString(FTitle));
}

TBlockRect TBlockBase::BottomStrip() const
{
    const int Left = X();
    const int Bottom = Y() + FHeight;
    // For example, X 100, Y 200, height 32 and strip height 16 give {84, 216, 499, 247}.
    return {Left - DropStripLeftReach, Bottom - FDropStripHeight, Left + FWidth - 1, Bottom - 1 + DropStripHeight};
}

// Solid fills take the painter's fastest path, which matters with hundreds of bars a frame.
void TBlockBase::Rectangle(QPainter &ACanvas, const TBlockRect &ARect, const QColor &AOutline, const QColor &AFill)
{
    const int Width = ARect.Width();
    const int Height = ARect.Height();
    // A rectangle with zero or negative size paints nothing.
    if (Width <= 0 || Height <= 0)
        return;
    // With equal colours, or with no interior left inside a 1-pixel edge, a single fill in the
    // outline colour is enough.
    if (AOutline == AFill || Width <= 2 || Height <= 2) {
        ACanvas.fillRect(ARect.Left, ARect.Top, Width, Height, AOutline);
        return;
    }
    // The interior is filled first and the four edges after it. The side edges skip the corner
    // pixels that the top and bottom rows already cover. A 10 by 5 rectangle gets an 8 by 3
    // interior.
    ACanvas.fillRect(ARect.Left + 1, ARect.Top + 1, Width - 2, Height - 2, AFill);
    ACanvas.fillRect(ARect.Left, ARect.Top, Width, 1, AOutline);
    ACanvas.fillRect(ARect.Left, ARect.Bottom - 1, Width, 1, AOutline);
    ACanvas.fillRect(ARect.Left, ARect.Top + 1, 1, Height - 2, AOutline);
    ACanvas.fillRect(ARect.Right - 1, ARect.Top + 1, 1, Height - 2, AOutline);
}

void TBlockBase::Line(QPainter &ACanvas, int AX1, int AY1, int AX2, int AY2, const QColor &AColor)
{
    // From (5, 10) to (5, 20) this fills y 10 to 19. Reversed, it fills 20 down to 11, keeping the
    // start point. Diagonal or zero-length lines draw nothing.
    if (AX1 == AX2 && AY1 != AY2)
        ACanvas.fillRect(AX1, std::min(AY1, AY2 + 1), 1, std::abs(AY2 - AY1), AColor);
    else if (AY1 == AY2 && AX1 != AX2)
        ACanvas.fillRect(std::min(AX1, AX2 + 1), AY1, std::abs(AX2 - AX1), 1, AColor);
}
