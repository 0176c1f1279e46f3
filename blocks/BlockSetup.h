#pragma once

#include "blocks/Container.h"

// The root of a program: its own lines, then its children at the top level of the program.
class TBlockSetup : public TContainer
{
public:
    explicit TBlockSetup(TBlockCoding *ABlockCoding);

    // No "pass" and no indentation: an empty setup block is just its own lines.
    std::string GetCode(int AIndent) override;
    const char *ClassName() const override { return "TBlockSetup"; }
};
