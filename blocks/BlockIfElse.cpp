/*
 * Builds the if-else block from two plain containers that it owns and stacks, with the else branch
 * overlapping the if branch by one bar height. Selection, hit tests, clearing and drawing are
 * handed to both branches. The code joins the block's own lines, the if branch, an else line and
 * the else branch.
 */
#include "blocks/BlockIfElse.h"

#include <QPainter>

#include "blocks/BlockCoding.h"
#include "blocks/Container.h"
#include "core/MultiLanguage.h"

namespace {

std::unique_ptr<TContainer> NewBranch(TBlockCoding *ABlockCoding, TBlockBase &AOwner, const std::string &ATitle)
{
    auto Result = std::make_unique<TContainer>(ABlockCoding);
    Result->SetParent(&AOwner);
    Result->SetColor(AOwner.Color());
    Result->SetTitleColor(QColor(255, 255, 255));
    Result->SetIconIndex(-1);
    Result->SetTitle(ATitle);
    Result->SetIsChildOfIfElse(true);
    return Result;
}

} // namespace

TBlockIfElse::TBlockIfElse(TBlockCoding *ABlockCoding) : TBlockBase(ABlockCoding)
{
    FColor = QColor(73, 110, 160);
    FTitleColor = QColor(255, 255, 255);
    FIconIndex = 3;
    FIf = NewBranch(ABlockCoding, *this, "");
    FElse = NewBranch(ABlockCoding, *this, GetLanguageString("else"));
    // The branches must exist before Arrange reads their heights.
    TBlockIfElse::Arrange();
}

TBlockIfElse::~TBlockIfElse() = default;

// The else header lies over the if footer, so the two branches share one bar.
void TBlockIfElse::Arrange()
{
    FIf->SetWidth(FWidth);
    FElse->SetWidth(FWidth);
    // With an if branch 100 high and an else branch 60 high, the else branch starts at 100 -
    // BarHeight and the block is 160 - BarHeight high.
    FElse->SetY(FIf->Height() - BarHeight);
    FHeight = FIf->Height() + FElse->Height() - BarHeight;
    // The parent's size depends on this height, so the layout goes on up the tree.
    if (FParent)
        FParent->Arrange();
}

void TBlockIfElse::SetSelected(bool Value)
{
    FSelected = Value;
    FIf->SetSelected(Value);
    FElse->SetSelected(Value);
}

std::string TBlockIfElse::GetCode(int AIndent)
{
    std::string Result;
    AppendOwnLines(Result, AIndent);
    AppendWithSeparator(Result, FIf->GetCode(AIndent));
    // The else line starts on a new line only when something came before it.
    if (!Result.empty())
        Result += "\r\n";
    Result += Indent(AIndent) + "else:\r\n";
    Result += FElse->GetCode(AIndent);
    return Result;
}

// Either branch's frame picks the whole block; a block inside a branch is picked itself.
TBlockBase *TBlockIfElse::SelectBlock(int AX, int AY)
{
    TBlockBase *Found = FIf->SelectBlock(AX, AY);
    if (Found == FIf.get())
        return this;
    if (!Found) {
        Found = FElse->SelectBlock(AX, AY);
        if (Found == FElse.get())
            return this;
    }
    return Found;
}

TBlockBase *TBlockIfElse::FindHitArea(int AX, int AY)
{
    // The else branch is asked first, as its header lies over the if branch's footer.
    if (TBlockBase *Found = FElse->FindHitArea(AX, AY))
        return Found;
    if (TBlockBase *Found = FIf->FindHitArea(AX, AY))
        return Found;
    // A top-level if-else, or the selected one, offers no drop strip of its own.
    if (IsTopLevel() || FBlockCoding->Selected() == this)
        return nullptr;
    return IsInRect(AX, AY, GetHitArea()) ? this : nullptr;
}

void TBlockIfElse::Clear()
{
    FIf->Clear();
    FElse->Clear();
}

void TBlockIfElse::Draw(QPainter &ACanvas)
{
    FIf->Draw(ACanvas);
    FElse->Draw(ACanvas);
    // A 30-pixel line in the block colour runs along the else branch's top edge, one pixel in from
    // its left.
    Line(ACanvas, FElse->X() + 1, FElse->Y(), FElse->X() + 31, FElse->Y(), FColor);
    DrawHitArea(ACanvas);
    DrawTitle(ACanvas);
}
