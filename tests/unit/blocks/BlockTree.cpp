/*
 * Implements the test helper that builds block trees. Make creates a block from a definition
 * record and owns it in FUnplaced. Put and Loose take it out of FUnplaced and hand it to a
 * container or to the screen. The mouse helpers send press, move and release events to the canvas,
 * then deliver the WM_ADDBLOCK events it posted to itself, so a drag has finished when Drag
 * returns.
 */
#include "BlockTree.h"

#include <QApplication>
#include <QMouseEvent>

#include "core/JsonData.h"

TBlockTree::TBlockTree() : FCanvas(std::make_unique<TBlockCoding>())
{}

TBlockTree::~TBlockTree() = default;

TBlockBase *TBlockTree::Make(int AType, const std::vector<std::string> &ALines, const std::string &ATitle)
{
    TJsonData Record;
    Record.SetIntegers("Type", AType);
    Record.SetValues("Title", ATitle);
    std::string Codes;
    for (const std::string &Line : ALines)
        Codes += (Codes.empty() ? "" : "\n") + Line;
    Record.SetValues("Codes", Codes);
    FUnplaced.push_back(FCanvas->CreateBlock(Record));
    return FUnplaced.back().get();
}

namespace {

// Releases ownership when the block came from Make, leaving a null entry behind. A block not found
// there is returned as it is, so blocks already placed can be placed again.
TBlockBase *Unplace(std::vector<std::unique_ptr<TBlockBase>> &AUnplaced, TBlockBase *ABlock)
{
    for (auto &Owned : AUnplaced)
        if (Owned.get() == ABlock)
            return Owned.release();
    return ABlock;
}

} // namespace

TBlockBase *TBlockTree::Put(TBlockBase &AContainer, TBlockBase *ABlock)
{
    auto &Container = dynamic_cast<TContainer &>(AContainer);
    // Appending means adding after the last child, or after the top hit area when the container is
    // empty.
    TBlockBase *Last = Container.Blocks().empty() ? &Container.TopHitArea() : Container.Blocks().back().get();
    Container.Add(Last, Unplace(FUnplaced, ABlock));
    return ABlock;
}

TBlockBase *TBlockTree::Loose(TBlockBase *ABlock, int AX, int AY)
{
    ABlock->SetX(AX);
    ABlock->SetY(AY);
    // A null target puts the block loose on the screen.
    Screen().Add(nullptr, Unplace(FUnplaced, ABlock));
    return ABlock;
}

namespace {

void Send(QWidget &AWidget, QEvent::Type AType, QPoint APos, Qt::MouseButton AButton, Qt::MouseButtons AHeld)
{
    QMouseEvent Event(AType, QPointF(APos), QPointF(AWidget.mapToGlobal(APos)), AButton, AHeld, Qt::NoModifier);
    QApplication::sendEvent(&AWidget, &Event);
}

} // namespace

void TBlockTree::Press(QPoint APos, Qt::MouseButton AButton, Qt::MouseButtons AHeld)
{
    // The pressed button is added to the held buttons, as a real press reports.
    Send(*FCanvas, QEvent::MouseButtonPress, APos, AButton, AHeld | AButton);
}

void TBlockTree::Move(QPoint APos, Qt::MouseButtons AHeld)
{
    Send(*FCanvas, QEvent::MouseMove, APos, Qt::NoButton, AHeld);
}

void TBlockTree::Release(QPoint APos, Qt::MouseButton AButton, Qt::MouseButtons AHeld)
{
    Send(*FCanvas, QEvent::MouseButtonRelease, APos, AButton, AHeld);
}

void TBlockTree::Drag(QPoint AFrom, QPoint ATo, Qt::MouseButton AButton)
{
    // The path starts with a move with no button held, then a press and four even steps. From (0,
    // 0) to (100, 40) the steps are (25, 10), (50, 20), (75, 30) and (100, 40).
    Move(AFrom, Qt::NoButton);
    Press(AFrom, AButton, AButton);
    ApplyMoves();
    const int Steps = 4;
    for (int Step = 1; Step <= Steps; ++Step) {
        Move(AFrom + (ATo - AFrom) * Step / Steps, AButton);
        ApplyMoves();
    }
    Release(ATo, AButton);
    ApplyMoves();
}

void TBlockTree::ApplyMoves()
{
    // Only WM_ADDBLOCK events posted to the canvas are delivered; other posted events stay queued.
    QCoreApplication::sendPostedEvents(FCanvas.get(), TBlockCoding::WM_ADDBLOCK);
}

std::vector<TBlockBase *> ChildrenOf(const TBlockBase &AContainer)
{
    std::vector<TBlockBase *> Result;
    for (const auto &Block : dynamic_cast<const TContainer &>(AContainer).Blocks())
        Result.push_back(Block.get());
    return Result;
}

std::vector<TBlockBase *> LooseBlocks(TBlockScreen &AScreen)
{
    // The screen is itself a container, and its children are the loose blocks.
    return ChildrenOf(AScreen);
}
