#pragma once

#include "flasher/ChipFamily.h"

#include <cstdint>
#include <optional>
#include <string>

// A firmware file to install whole at a chip's flash offset, read from its header (the
// bootloader image it starts with): magic 0xE9 in byte 0, the flash size in the high half of
// byte 3, the chip number in bytes 12 and 13. The file is not trusted: every field is read
// within its bounds, and what does not fit is refused with the reason.
class TFirmwareImage
{
public:
    static constexpr unsigned char Magic = 0xE9;
    static constexpr std::size_t HeaderSize = 24;

    std::string Bytes;
    TChipFamily Chip;
    // The flash size the image is built for, in bytes.
    std::uint32_t FlashSize = 0;

    // The image in AFile, or none with AError telling why it cannot be installed.
    static std::optional<TFirmwareImage> Read(const std::string &AFile, std::string &AError);
    // Whether the image fits the chip it is going to, with AError naming both chips when not.
    bool Suits(const TChipFamily &ABoardChip, std::string &AError) const;
};
