#pragma once

#include "blocks/BlockBase.h"

// A statement block: one or more lines of code, without children.
class TBlockExecute : public TBlockBase
{
public:
    explicit TBlockExecute(TBlockCoding *ABlockCoding);
    const char *ClassName() const override { return "TBlockExecute"; }
};
