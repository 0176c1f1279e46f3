/*
 * Gives the loop block its orange colour, white title and icon 4.
 */
#include "blocks/BlockWhile.h"

TBlockWhile::TBlockWhile(TBlockCoding *ABlockCoding) : TContainer(ABlockCoding)
{
    FColor = QColor(226, 151, 9);
    FTitleColor = QColor(255, 255, 255);
    FIconIndex = 4;
}
