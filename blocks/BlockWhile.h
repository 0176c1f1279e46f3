#pragma once

#include "blocks/Container.h"

// A loop block: its own loop line, then its children one level deeper.
class TBlockWhile : public TContainer
{
public:
    explicit TBlockWhile(TBlockCoding *ABlockCoding);
    const char *ClassName() const override { return "TBlockWhile"; }
};
