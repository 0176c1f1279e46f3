/*
 * Frees the packet's block through ReleaseData when the TMemory is destroyed.
 */
#include "support/Memory.h"

TMemory::~TMemory()
{
    ReleaseData();
}
