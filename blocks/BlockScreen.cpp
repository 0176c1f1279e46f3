/*
 * Keeps the canvas's loose blocks in a list whose last entry is drawn last and hit-tested first.
 * It moves blocks there from their parents and writes the program of the first setup block. Load
 * clears the canvas, shuffles the reader's definitions and builds a block from each. It stacks the
 * blocks in columns that restart at the top once the canvas height is nearly used, then grows the
 * canvas to fit.
 */
#include "blocks/BlockScreen.h"

#include <QPainter>

#include <algorithm>
#include <chrono>
#include <random>

#include "blocks/BlockCoding.h"
#include "blocks/BlockIfElse.h"
#include "blocks/BlockSetReader.h"
#include "blocks/BlockSetup.h"
#include "core/JsonData.h"

// Loose blocks keep the places they were left at, so nothing is laid out.
void TBlockScreen::Arrange()
{}

TBlockRect TBlockScreen::GetHitArea()
{
    return NowhereRect;
}

namespace {

// The block and every block inside it; the branches of an if-else are part of it, not blocks.
int BlockCount(const TBlockBase &ABlock)
{
    // The block counts itself; a loop holding two statements gives 3.
    int Result = 1;
    const auto AddChildren = [&Result](const TContainer &AContainer) {
        for (const auto &Child : AContainer.Blocks())
            Result += BlockCount(*Child);
    };
    if (const auto *Container = dynamic_cast<const TContainer *>(&ABlock))
        AddChildren(*Container);
    else if (const auto *Choice = dynamic_cast<const TBlockIfElse *>(&ABlock)) {
        AddChildren(Choice->If());
        AddChildren(Choice->Else());
    }
    return Result;
}

} // namespace

std::string TBlockScreen::GetCode(int)
{
    TBlockSetup *Setup = ProgramBlock();
    // Without a setup block the program is empty.
    return Setup ? Setup->GetCode(0) : "";
}

TBlockSetup *TBlockScreen::ProgramBlock() const
{
    for (const auto &Block : FBlocks)
        if (auto *Setup = dynamic_cast<TBlockSetup *>(Block.get()))
            return Setup;
    return nullptr;
}

int TBlockScreen::LeftOutCount() const
{
    const TBlockSetup *Setup = ProgramBlock();
    int Result = 0;
    for (const auto &Block : FBlocks)
        if (Block.get() != Setup)
            Result += BlockCount(*Block);
    return Result;
}

TBlockBase *TBlockScreen::SelectBlock(int AX, int AY)
{
    // Walking from the end means the block drawn last, which lies on top, wins.
    for (auto Block = FBlocks.rbegin(); Block != FBlocks.rend(); ++Block)
        if (TBlockBase *Found = (*Block)->SelectBlock(AX, AY))
            return Found;
    return nullptr;
}

TBlockBase *TBlockScreen::FindHitArea(int AX, int AY)
{
    for (auto Block = FBlocks.rbegin(); Block != FBlocks.rend(); ++Block)
        if (TBlockBase *Found = (*Block)->FindHitArea(AX, AY))
            return Found;
    return nullptr;
}

void TBlockScreen::Clear()
{
    TContainer::Clear();
    FBlockCoding->BlocksCleared();
}

void TBlockScreen::Add(TBlockBase *, TBlockBase *ABlockBase)
{
    int OriginX = 0;
    int OriginY = 0;
    TBlockBase *Parent = ABlockBase->Parent();
    // Shifting by the parent's origin keeps the block at the same spot on the canvas once it is
    // loose.
    GetOrigin(Parent, OriginX, OriginY);
    ABlockBase->Shift(OriginX, OriginY);
    // A block with a parent is taken from it; a new block has no owner yet, so the screen adopts
    // the raw pointer.
    std::unique_ptr<TBlockBase> Owned = Parent ? Parent->Remove(ABlockBase) : std::unique_ptr<TBlockBase>(ABlockBase);
    FBlocks.push_back(std::move(Owned));
    ABlockBase->SetParent(this);
    ABlockBase->SetWidth(DefaultWidth);
}

std::unique_ptr<TBlockBase> TBlockScreen::Remove(TBlockBase *ABlockBase)
{
    return do_Take(ABlockBase);
}

// Blocks wholly outside the part being painted are left out.
void TBlockScreen::Draw(QPainter &ACanvas)
{
    const QRectF Clip = ACanvas.hasClipping() ? ACanvas.clipBoundingRect() : QRectF();
    for (const auto &Block : FBlocks) {
        if (!Clip.isNull() && !Clip.intersects(QRectF(Block->X(), Block->Y(), Block->Width(), Block->Height())))
            continue;
        Block->Draw(ACanvas);
    }
}

int TBlockScreen::LoadFromFile(const std::string &AFilename)
{
    TBlockSetReader Reader;
    Reader.ReadFile(AFilename);
    return Load(Reader);
}

int TBlockScreen::LoadFromText(const std::string &AText)
{
    TBlockSetReader Reader;
    Reader.ReadText(AText);
    return Load(Reader);
}

int TBlockScreen::Load(const TBlockSetReader &AReader)
{
    Clear();
    std::vector<const TJsonData *> List;
    for (const TJsonData &Definition : AReader.Definitions())
        List.push_back(&Definition);

    // With an empty list, List.size() - 1 would wrap round.
    if (!List.empty()) {
        // Seeded from the clock, so each load gives another order.
        std::mt19937 Random(
            static_cast<std::mt19937::result_type>(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::uniform_int_distribution<std::size_t> Pick(0, List.size() - 1);
        // Random pair swaps; when both picks name the same entry that swap is skipped.
        for (int Swap = 0; Swap < ShuffleSwaps; ++Swap) {
            const std::size_t I = Pick(Random);
            const std::size_t J = Pick(Random);
            if (I != J)
                std::swap(List[I], List[J]);
        }
    }

    int Left = ColumnLeft;
    int Top = ColumnTop;
    int Placed = 0;
    int Right = 0;
    int Bottom = 0;
    for (const TJsonData *Definition : List) {
        std::unique_ptr<TBlockBase> Block = FBlockCoding->CreateBlock(*Definition);
        // A definition the block coding cannot build is skipped and not counted as placed.
        if (!Block)
            continue;
        Block->SetX(Left);
        Block->SetY(Top);
        // Add takes ownership of a parentless block from its raw pointer.
        TBlockBase *Loose = Block.release();
        Add(nullptr, Loose);
        ++Placed;
        Right = std::max(Right, Loose->Right());
        Bottom = std::max(Bottom, Loose->Bottom());
        Top += Loose->Height() + RowGap;
        // With the canvas 800 high, a column ends once the next top reaches 600; the next column
        // starts 410 pixels to the right at top 5.
        if (Top >= FBlockCoding->height() - ColumnBottomMargin) {
            Left += ColumnStep;
            Top = ColumnTop;
        }
    }
    // Every block stays within reach of the scroll bars, however many columns it took.
    FBlockCoding->SetCanvasSize(std::max(FBlockCoding->width(), Right), std::max(FBlockCoding->height(), Bottom));
    return Placed;
}
