/*
 * Keeps an owned, ordered list of child blocks and lays them out, hit-tests them, draws them and
 * turns them into code. Add and Remove hand ownership over and then call Arrange, which stacks the
 * children under the header right of the left bar, recomputes the height and bar rectangles and
 * passes layout on to the parent. SelectBlock and FindHitArea ask the children last to first
 * before the container itself, and FindHitArea asks the top drop zone before any child. GetCode
 * writes the container's own lines, then each child one indent deeper.
 */
#include "blocks/Container.h"

#include <QPainter>

#include <algorithm>

#include "blocks/BlockCoding.h"

namespace {

const QColor CSilver(192, 192, 192);
constexpr int CHeader = 0;
constexpr int CLeftBar = 1;
constexpr int CFooter = 2;
// Height of an empty container: header, the empty slot and footer.
constexpr int CEmptyHeight = 3 * TBlockBase::BarHeight;

} // namespace

// The top drop zone is a plain block owned here and parented to the container but kept out of
// FBlocks, so it is sized, selected and drawn by hand and gives no code.
TContainer::TContainer(TBlockCoding *ABlockCoding)
    : TBlockBase(ABlockCoding), FTopHitArea(std::make_unique<TBlockBase>(ABlockCoding))
{
    FHeight = CEmptyHeight;
    // Each rectangle is left, top, right, bottom relative to the container's corner; Draw offsets
    // them by X and Y.
    FBlockArea = {{0, 0, DefaultWidth, BarHeight},
                  {0, BarHeight, LeftBarWidth, 2 * BarHeight},
                  {0, 2 * BarHeight, DefaultWidth, CEmptyHeight}};
    FTopHitArea->SetParent(this);
    FTopHitArea->SetX(LeftBarWidth);
    FTopHitArea->SetY(0);
    FTopHitArea->SetWidth(DefaultWidth - LeftBarWidth);
    do_SizeTopHitArea();
}

TContainer::~TContainer() = default;

// The top drop zone covers the lower half of the header and, while the container is empty, the
// whole empty slot below it: a block whose corner lies anywhere there goes in first.
void TContainer::do_SizeTopHitArea()
{
    // Example, with B as BarHeight: an empty container's zone is 2B tall and its drop strip B
    // deeper than usual; the first Add shrinks the zone back to B.
    const int Slot = FBlocks.empty() ? BarHeight : 0;
    FTopHitArea->SetHeight(BarHeight + Slot);
    FTopHitArea->SetDropStripHeight(DropStripHeight + Slot);
}

void TContainer::Arrange()
{
    FTopHitArea->SetWidth(FWidth - LeftBarWidth);
    do_SizeTopHitArea();
    // Children are stacked from the header's bottom: with B as BarHeight and children 2B and B
    // tall, they sit at B and 3B, the height becomes 5B, the left bar spans B to 4B and the footer
    // 4B to 5B.
    int Top = BarHeight;
    int Sum = 0;
    for (const auto &Block : FBlocks) {
        Block->SetX(LeftBarWidth);
        Block->SetY(Top);
        Top += Block->Height();
        Block->SetWidth(FWidth - LeftBarWidth);
    }
    for (const auto &Block : FBlocks)
        Sum += Block->Height();
    FHeight = FBlocks.empty() ? CEmptyHeight : 2 * BarHeight + Sum;
    FBlockArea[CLeftBar] = {0, BarHeight, LeftBarWidth, FHeight - BarHeight};
    FBlockArea[CFooter] = {0, FHeight - BarHeight, FWidth, FHeight};
    // Layout climbs the tree so that enclosing blocks regrow around this one.
    if (FParent)
        FParent->Arrange();
}

TBlockRect TContainer::GetHitArea()
{
    // A selected container or one at top level offers no drop strip below itself.
    if (FSelected || IsTopLevel())
        return NowhereRect;
    return BottomStrip();
}

void TContainer::SetSelected(bool Value)
{
    FSelected = Value;
    FTopHitArea->SetSelected(Value);
    for (const auto &Block : FBlocks)
        Block->SetSelected(Value);
}

std::string TContainer::GetCode(int AIndent)
{
    std::string Result;
    AppendOwnLines(Result, AIndent);
    AppendChildren(Result, AIndent);
    return Result;
}

void TContainer::AppendChildren(std::string &AText, int AIndent)
{
    if (FBlocks.empty()) {
        AppendWithSeparator(AText, Indent(AIndent + 1) + "pass");
        return;
    }
    for (const auto &Block : FBlocks)
        AppendWithSeparator(AText, Block->GetCode(AIndent + 1));
}

TBlockBase *TContainer::SelectBlock(int AX, int AY)
{
    // Children are asked last first, the reverse of drawing order, so the block drawn on top wins.
    for (auto Block = FBlocks.rbegin(); Block != FBlocks.rend(); ++Block)
        if (TBlockBase *Found = (*Block)->SelectBlock(AX, AY))
            return Found;
    return IsInBlockArea(AX, AY) ? this : nullptr;
}

TBlockBase *TContainer::FindHitArea(int AX, int AY)
{
    // The top zone comes first, so a drop at the header puts the block first rather than after a
    // child.
    if (TBlockBase *Found = FTopHitArea->FindHitArea(AX, AY))
        return Found;
    for (auto Block = FBlocks.rbegin(); Block != FBlocks.rend(); ++Block)
        if (TBlockBase *Found = (*Block)->FindHitArea(AX, AY))
            return Found;
    // A container inside an if-else, or the one currently selected, offers no strip of its own.
    if (FIsChildOfIfElse || FBlockCoding->Selected() == this)
        return nullptr;
    return IsInRect(AX, AY, GetHitArea()) ? this : nullptr;
}

void TContainer::Clear()
{
    while (!FBlocks.empty())
        FBlocks.pop_back();
}

void TContainer::Add(TBlockBase *ATarget, TBlockBase *ABlockBase)
{
    // A block with a parent is handed over by that parent's Remove; a block without one is adopted
    // as it is.
    std::unique_ptr<TBlockBase> Owned =
        ABlockBase->Parent() ? ABlockBase->Parent()->Remove(ABlockBase) : std::unique_ptr<TBlockBase>(ABlockBase);
    // Insertion point: the top zone, or a target that is not a child, puts the block first; a
    // child target puts it just after that child.
    auto At = FBlocks.begin();
    if (ATarget != FTopHitArea.get()) {
        const auto Target = std::find_if(FBlocks.begin(), FBlocks.end(),
                                         [ATarget](const auto &ABlock) { return ABlock.get() == ATarget; });
        if (Target != FBlocks.end())
            At = Target + 1;
    }
    FBlocks.insert(At, std::move(Owned));
    ABlockBase->SetParent(this);
    Arrange();
    if (FParent)
        FParent->Arrange();
}

std::unique_ptr<TBlockBase> TContainer::do_Take(TBlockBase *ABlockBase)
{
    const auto Found = std::find_if(FBlocks.begin(), FBlocks.end(),
                                    [ABlockBase](const auto &ABlock) { return ABlock.get() == ABlockBase; });
    if (Found == FBlocks.end())
        return nullptr;
    std::unique_ptr<TBlockBase> Result = std::move(*Found);
    FBlocks.erase(Found);
    Result->SetParent(nullptr);
    return Result;
}

std::unique_ptr<TBlockBase> TContainer::Remove(TBlockBase *ABlockBase)
{
    std::unique_ptr<TBlockBase> Result = do_Take(ABlockBase);
    // A block that is not a child changes nothing, not even the layout.
    if (!Result)
        return nullptr;
    Arrange();
    if (FParent)
        FParent->Arrange();
    return Result;
}

// A C shape: header and footer outlined, the left bar filled over the outline where the bars
// meet, then its outer and inner edges drawn again.
void TContainer::Draw(QPainter &ACanvas)
{
    const int Left = X();
    const int Top = Y();
    Rectangle(ACanvas, FBlockArea[CHeader].Offset(Left, Top), CSilver, FColor);
    Rectangle(ACanvas, FBlockArea[CFooter].Offset(Left, Top), CSilver, FColor);
    const TBlockRect Bar = FBlockArea[CLeftBar].Offset(Left, Top);
    // The bar is stretched 2 pixels up and 4 down to paint over the outlines where it meets the
    // header and footer.
    Rectangle(ACanvas, {Bar.Left, Bar.Top - 2, Bar.Right, Bar.Bottom + 4}, FColor, FColor);
    Line(ACanvas, Bar.Left, Bar.Top - 4, Bar.Left, Bar.Bottom + 4, CSilver);
    Line(ACanvas, Bar.Left + LeftBarWidth, Bar.Top - 1, Bar.Left + LeftBarWidth, Bar.Bottom + 1, CSilver);
    DrawHitArea(ACanvas);
    FTopHitArea->DrawHitArea(ACanvas);
    DrawTitle(ACanvas);
    for (const auto &Block : FBlocks)
        Block->Draw(ACanvas);
}
