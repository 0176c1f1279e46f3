#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A firmware file of ASize bytes for the chip numbered AChipId, built for 4 MB of flash: a
// header as the bootloader image has it, then bytes that compress to about half, as a
// MicroPython image does.
inline std::string FirmwareFile(std::uint16_t AChipId, std::size_t ASize, std::uint32_t ASeed = 1)
{
    std::string File(ASize, '\0');
    std::uint32_t State = ASeed;
    for (std::size_t Index = 0; Index < ASize; ++Index) {
        State = State * 1664525 + 1013904223;
        File[Index] = static_cast<char>((State >> 24) & 0x0F);
    }
    if (ASize >= 24) {
        File[0] = '\xE9';
        File[1] = 3;
        File[2] = 2;
        File[3] = 0x20;
        File[12] = static_cast<char>(AChipId & 0xFF);
        File[13] = static_cast<char>(AChipId >> 8);
    }
    return File;
}
