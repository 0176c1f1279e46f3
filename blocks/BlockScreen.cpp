#include "blocks/BlockScreen.h"

#include <QPainter>

#include <algorithm>
#include <chrono>
#include <random>
#include <stdexcept>

#include "blocks/BlockCoding.h"
#include "blocks/BlockSetup.h"
#include "blocks/JsonUtils.h"
#include "core/Disk.h"
#include "core/JsonData.h"
#include "support/DebugTools.h"

void TBlockScreen::Arrange()
{
}

TBlockRect TBlockScreen::GetHitArea()
{
    return NowhereRect;
}

std::string TBlockScreen::GetCode(int)
{
    for (const auto &Block : FBlocks)
        if (auto *Setup = dynamic_cast<TBlockSetup *>(Block.get()))
            return Setup->GetCode(0);
    return "";
}

TBlockBase *TBlockScreen::SelectBlock(int AX, int AY)
{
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
    GetOrigin(Parent, OriginX, OriginY);
    ABlockBase->Shift(OriginX, OriginY);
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
        if (!Clip.isNull()
            && !Clip.intersects(QRectF(Block->X(), Block->Y(), Block->Width(), Block->Height())))
            continue;
        Block->Draw(ACanvas);
    }
}

int TBlockScreen::LoadFromFile(const std::string &AFilename)
{
    std::string Text;
    try {
        Text = ReadContent(AFilename);
    } catch (const std::exception &E) {
        DebugOutput("TBlockScreen.LoadFromFile - " + std::string(E.what()));
    }
    return LoadFromText(Text);
}

int TBlockScreen::LoadFromText(const std::string &AText)
{
    Clear();
    std::vector<std::string> List;
    JsonObjectsToStringList(AText, List);

    if (!List.empty()) {
        std::mt19937 Random(static_cast<std::mt19937::result_type>(
            std::chrono::steady_clock::now().time_since_epoch().count()));
        std::uniform_int_distribution<std::size_t> Pick(0, List.size() - 1);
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
    for (const std::string &Object : List) {
        std::unique_ptr<TBlockBase> Block = FBlockCoding->CreateBlock(TJsonData(Object));
        if (!Block)
            continue;
        Block->SetX(Left);
        Block->SetY(Top);
        TBlockBase *Loose = Block.release();
        Add(nullptr, Loose);
        ++Placed;
        Right = std::max(Right, Loose->Right());
        Bottom = std::max(Bottom, Loose->Bottom());
        Top += Loose->Height() + RowGap;
        if (Top >= FBlockCoding->height() - ColumnBottomMargin) {
            Left += ColumnStep;
            Top = ColumnTop;
        }
    }
    // Every block stays within reach of the scroll bars, however many columns it took.
    FBlockCoding->SetCanvasSize(std::max(FBlockCoding->width(), Right), std::max(FBlockCoding->height(), Bottom));
    return Placed;
}
