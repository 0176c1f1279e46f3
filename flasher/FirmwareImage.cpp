/*
 * Checks a firmware file's header in a fixed order: length, magic, chip number, flash size, then
 * fit. It stops at the first check that fails and names it in AError.
 */
#include "flasher/FirmwareImage.h"

namespace {

constexpr std::size_t FlashSizeByte = 3;
constexpr std::size_t ChipIdByte = 12;

// The flash sizes the header's size code stands for: 1, 2, 4, 8 and 16 MB.
std::optional<std::uint32_t> FlashSizeOf(unsigned ACode)
{
    if (ACode > 4)
        return std::nullopt;
    // Each step of the code doubles the size: code 2 gives 0x100000 << 2, which is 4 MB.
    return std::uint32_t{0x100000} << ACode;
}

} // namespace

std::optional<TFirmwareImage> TFirmwareImage::Read(const std::string &AFile, std::string &AError)
{
    if (AFile.size() < HeaderSize) {
        AError = "the file is too short to be a firmware image";
        return std::nullopt;
    }
    if (static_cast<unsigned char>(AFile[0]) != Magic) {
        AError = "the file is not an ESP32 firmware image (it does not start with 0xE9)";
        return std::nullopt;
    }
    // The chip number is little-endian: bytes 0x05, 0x00 give 5, the C3's number in the chip
    // table.
    const auto ChipId = static_cast<std::uint16_t>(static_cast<unsigned char>(AFile[ChipIdByte])
                                                   | (static_cast<unsigned char>(AFile[ChipIdByte + 1]) << 8));
    const auto Chip = TChipFamily::FromImageChipId(ChipId);
    if (!Chip) {
        AError = "the image is made for a chip this program does not know (chip number " + std::to_string(ChipId) + ")";
        return std::nullopt;
    }
    const auto FlashSize = FlashSizeOf(static_cast<unsigned char>(AFile[FlashSizeByte]) >> 4);
    if (!FlashSize) {
        AError = "the image's header names no known flash size";
        return std::nullopt;
    }
    // The image is written from the chip's flash offset, so it must fit above it: with offset
    // 0x1000 and 4 MB of flash it may hold at most 0x3FF000 bytes.
    if (Chip->FlashOffset + AFile.size() > *FlashSize) {
        AError = "the image is larger than the flash it is made for";
        return std::nullopt;
    }
    return TFirmwareImage{AFile, *Chip, *FlashSize};
}

bool TFirmwareImage::Suits(const TChipFamily &ABoardChip, std::string &AError) const
{
    // Chips are matched by name alone.
    if (ABoardChip.Name == Chip.Name)
        return true;
    AError = "the image is made for an " + Chip.Name + ", but the board has an " + ABoardChip.Name;
    return false;
}
