#pragma once

#include "blocks/BlockBase.h"

// A block that encloses others: a header bar, a left bar and a footer bar around an ordered
// list of children, which is both their order on screen and their order in the program. The
// lower half of the header, right of the left bar, and the empty slot of an empty container
// are a drop zone that puts a block first.
class TContainer : public TBlockBase
{
public:
    explicit TContainer(TBlockCoding *ABlockCoding);
    ~TContainer() override;

    void Arrange() override;
    TBlockRect GetHitArea() override;
    void SetSelected(bool Value) override;
    std::string GetCode(int AIndent) override;
    TBlockBase *SelectBlock(int AX, int AY) override;
    TBlockBase *FindHitArea(int AX, int AY) override;
    void Clear() override;
    void Add(TBlockBase *ATarget, TBlockBase *ABlockBase) override;
    std::unique_ptr<TBlockBase> Remove(TBlockBase *ABlockBase) override;
    void Draw(QPainter &ACanvas) override;
    const char *ClassName() const override { return "TContainer"; }

    bool IsChildOfIfElse() const { return FIsChildOfIfElse; }
    void SetIsChildOfIfElse(bool AValue) { FIsChildOfIfElse = AValue; }
    const std::vector<std::unique_ptr<TBlockBase>> &Blocks() const { return FBlocks; }
    TBlockBase &TopHitArea() const { return *FTopHitArea; }

protected:
    // The children's code one level deeper, or "pass" when there are none.
    void AppendChildren(std::string &AText, int AIndent);
    // Takes the child out of the list without any layout; none when it is not a child.
    std::unique_ptr<TBlockBase> do_Take(TBlockBase *ABlockBase);
    std::vector<std::unique_ptr<TBlockBase>> FBlocks;

private:
    void do_SizeTopHitArea();

    std::unique_ptr<TBlockBase> FTopHitArea;
    bool FIsChildOfIfElse = false;
};
