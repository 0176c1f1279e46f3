#pragma once

#include "blocks/Container.h"

class TBlockSetReader;
class TBlockSetup;

// The invisible root of the canvas: holds the loose blocks, the last one on top, and gives the
// program of the first setup block among them.
class TBlockScreen : public TContainer
{
public:
    static constexpr int ColumnLeft = 5;
    static constexpr int ColumnTop = 5;
    static constexpr int ColumnStep = 410;
    static constexpr int RowGap = 10;
    // A column ends once its next block would start this close to the canvas's bottom.
    static constexpr int ColumnBottomMargin = 200;
    static constexpr int ShuffleSwaps = 1024;

    using TContainer::TContainer;

    void Arrange() override;
    TBlockRect GetHitArea() override;
    std::string GetCode(int AIndent) override;
    TBlockBase *SelectBlock(int AX, int AY) override;
    TBlockBase *FindHitArea(int AX, int AY) override;
    void Clear() override;
    // Makes the block loose where it is on the canvas; ATarget plays no part.
    void Add(TBlockBase *ATarget, TBlockBase *ABlockBase) override;
    std::unique_ptr<TBlockBase> Remove(TBlockBase *ABlockBase) override;
    void Draw(QPainter &ACanvas) override;
    const char *ClassName() const override { return "TBlockScreen"; }

    // The setup block whose program Run sends: the first one among the loose blocks, or none.
    TBlockSetup *ProgramBlock() const;
    // How many blocks lie outside the program block and so are left out of the program; the
    // blocks inside a loose container count too.
    int LeftOutCount() const;

    // Replaces the loose blocks by the blocks of a definition file, shuffled and laid out in
    // columns; answers how many blocks it placed.
    int LoadFromFile(const std::string &AFilename);
    // The same from the text of a definition file.
    int LoadFromText(const std::string &AText);
    // The same from the definitions a reader kept.
    int Load(const TBlockSetReader &AReader);
};
