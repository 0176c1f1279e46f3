#pragma once

#include "blocks/BlockBase.h"

class TContainer;

// A two-branch conditional made of two containers: the if branch under the block's own
// condition line, and the else branch whose header covers the if branch's footer.
class TBlockIfElse : public TBlockBase
{
public:
    explicit TBlockIfElse(TBlockCoding *ABlockCoding);
    ~TBlockIfElse() override;

    void Arrange() override;
    void SetSelected(bool Value) override;
    std::string GetCode(int AIndent) override;
    TBlockBase *SelectBlock(int AX, int AY) override;
    TBlockBase *FindHitArea(int AX, int AY) override;
    void Clear() override;
    void Draw(QPainter &ACanvas) override;
    const char *ClassName() const override { return "TBlockIfElse"; }

    TContainer &If() const { return *FIf; }
    TContainer &Else() const { return *FElse; }

private:
    std::unique_ptr<TContainer> FIf;
    std::unique_ptr<TContainer> FElse;
};
