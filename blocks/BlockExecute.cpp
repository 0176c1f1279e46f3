/*
 * A statement block with a light bar, a black caption and icon 1.
 */
#include "blocks/BlockExecute.h"

TBlockExecute::TBlockExecute(TBlockCoding *ABlockCoding) : TBlockBase(ABlockCoding)
{
    FColor = QColor(231, 240, 237);
    FTitleColor = QColor(0, 0, 0);
    FIconIndex = 1;
}
