#pragma once

#include <cstdint>
#include <string>

// The commands of the ESP32 family's ROM loader that an install uses, by their numbers.
enum class TLoaderOpcode : std::uint8_t {
    Sync = 0x08,
    ReadReg = 0x0A,
    SpiSetParams = 0x0B,
    SpiAttach = 0x0D,
    ChangeBaudRate = 0x0F,
    FlashDeflBegin = 0x10,
    FlashDeflData = 0x11,
    FlashDeflEnd = 0x12,
    SpiFlashMd5 = 0x13,
};

// A request to the ROM loader as it goes inside its SLIP frame: direction 0x00, the command,
// the length of the data (16 bits) and a checksum (32 bits), little-endian, then the data.
class TLoaderCommand
{
public:
    // The checksum seed: the data to write of a data command is folded into it by XOR.
    static constexpr std::uint8_t ChecksumSeed = 0xEF;

    // The request packet; none of the data may be longer than 65535 bytes (callers keep to
    // blocks far smaller).
    static std::string Packet(TLoaderOpcode AOpcode, const std::string &AData, std::uint32_t AChecksum = 0);
    // The checksum of the bytes a data command carries.
    static std::uint32_t Checksum(const std::string &ABytes);
    // AValue as four little-endian bytes, the unit every argument of the loader is made of.
    static std::string Word(std::uint32_t AValue);
    // The SYNC data: 07 07 12 20 and 32 bytes of 0x55, from which the ROM also measures the baud.
    static std::string SyncData();
};
