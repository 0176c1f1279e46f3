#pragma once

#include <memory>
#include <string>
#include <vector>

#include "blocks/BlockBase.h"
#include "blocks/BlockCoding.h"
#include "blocks/BlockScreen.h"
#include "blocks/Container.h"

// Builds block trees on a canvas for tests: blocks with their own lines, put into containers
// or onto the screen, with the canvas's own operations.
class TBlockTree
{
public:
    TBlockTree();
    ~TBlockTree();

    TBlockCoding &Canvas() { return *FCanvas; }
    TBlockScreen &Screen() { return FCanvas->BlockScreen(); }

    // A block of the kind of a definition file's "Type" with the given own lines.
    TBlockBase *Make(int AType, const std::vector<std::string> &ALines, const std::string &ATitle = "");
    // Appends the block at the end of the container.
    TBlockBase *Put(TBlockBase &AContainer, TBlockBase *ABlock);
    // Puts the block loose on the screen at (AX, AY).
    TBlockBase *Loose(TBlockBase *ABlock, int AX, int AY);

    // Mouse events as a user's hand makes them, then the canvas's posted moves.
    void Press(QPoint APos, Qt::MouseButton AButton = Qt::LeftButton, Qt::MouseButtons AHeld = Qt::LeftButton);
    void Move(QPoint APos, Qt::MouseButtons AHeld = Qt::LeftButton);
    void Release(QPoint APos, Qt::MouseButton AButton = Qt::LeftButton, Qt::MouseButtons AHeld = Qt::NoButton);
    // Presses at AFrom, moves in a few steps to ATo and releases there.
    void Drag(QPoint AFrom, QPoint ATo, Qt::MouseButton AButton = Qt::LeftButton);
    // Applies the moves the canvas has posted to itself.
    void ApplyMoves();

private:
    std::unique_ptr<TBlockCoding> FCanvas;
    // Blocks made but not yet placed are owned here.
    std::vector<std::unique_ptr<TBlockBase>> FUnplaced;
};

// The child blocks of a container in order.
std::vector<TBlockBase *> ChildrenOf(const TBlockBase &AContainer);
// The loose blocks in the screen's order.
std::vector<TBlockBase *> LooseBlocks(TBlockScreen &AScreen);
