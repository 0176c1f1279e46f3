/*
 * Looks up the known chips either by the word their ROM answers at the magic address or by the
 * chip number in an image header. Both lookups scan one table in order and answer a copy of the
 * first match, or none.
 */
#include "flasher/ChipFamily.h"

#include <algorithm>

const std::vector<TChipFamily> &TChipFamily::All()
{
    static const std::vector<TChipFamily> Chips = {
        {"ESP32", {0x00F01D83}, 0, 0x1000, false},
        {"ESP32-S2", {0x000007C6}, 2, 0x1000, true},
        {"ESP32-S3", {0x00000009}, 9, 0x0, true},
        // One word for each revision group of the C3.
        {"ESP32-C3", {0x6921506F, 0x1B31506F, 0x4881606F, 0x4361606F}, 5, 0x0, true},
    };
    return Chips;
}

std::optional<TChipFamily> TChipFamily::FromMagic(std::uint32_t AMagic)
{
    for (const auto &Chip : All())
        if (std::find(Chip.Magics.begin(), Chip.Magics.end(), AMagic) != Chip.Magics.end())
            return Chip;
    return std::nullopt;
}

std::optional<TChipFamily> TChipFamily::FromImageChipId(std::uint16_t AChipId)
{
    for (const auto &Chip : All())
        if (Chip.ImageChipId == AChipId)
            return Chip;
    return std::nullopt;
}
