/*
 * Gives the if block its blue colour, white title and icon 2.
 */
#include "blocks/BlockIf.h"

TBlockIf::TBlockIf(TBlockCoding *ABlockCoding) : TContainer(ABlockCoding)
{
    FColor = QColor(73, 110, 160);
    FTitleColor = QColor(255, 255, 255);
    FIconIndex = 2;
}
