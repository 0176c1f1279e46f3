#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The chips of the ESP32 family an install knows: how each tells itself apart through the word
// its ROM keeps at ChipMagicAddress, the chip number its firmware images carry in their header,
// and where in flash an image starts (the second-stage bootloader's place).
class TChipFamily
{
public:
    static constexpr std::uint32_t ChipMagicAddress = 0x40001000;

    std::string Name;
    std::vector<std::uint32_t> Magics;
    std::uint16_t ImageChipId = 0;
    std::uint32_t FlashOffset = 0;
    // The ROM's FLASH_DEFL_BEGIN takes a fifth word, whether to encrypt, on the chips after the
    // first ESP32.
    bool BeginTakesEncryptFlag = false;

    static const std::vector<TChipFamily> &All();
    // The chip whose ROM answers AMagic at ChipMagicAddress.
    static std::optional<TChipFamily> FromMagic(std::uint32_t AMagic);
    // The chip an image's header names, by its chip number.
    static std::optional<TChipFamily> FromImageChipId(std::uint16_t AChipId);
};
