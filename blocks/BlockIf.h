#pragma once

#include "blocks/Container.h"

// A conditional block: its own condition line, then its children one level deeper.
class TBlockIf : public TContainer
{
public:
    explicit TBlockIf(TBlockCoding *ABlockCoding);
    const char *ClassName() const override { return "TBlockIf"; }
};
