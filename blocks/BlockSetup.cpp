/*
 * Colours the setup block and writes its own lines, then each child's code unindented, since its
 * children sit at the program's top level.
 */
#include "blocks/BlockSetup.h"

TBlockSetup::TBlockSetup(TBlockCoding *ABlockCoding) : TContainer(ABlockCoding)
{
    FColor = QColor(79, 136, 73);
    FTitleColor = QColor(255, 255, 255);
    FIconIndex = 0;
}

std::string TBlockSetup::GetCode(int AIndent)
{
    std::string Result;
    AppendOwnLines(Result, AIndent);
    for (const auto &Block : FBlocks)
        AppendWithSeparator(Result, Block->GetCode(0));
    return Result;
}
