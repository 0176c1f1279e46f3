/*
 * Builds requests byte by byte: the fixed header, the little-endian argument words, and the XOR
 * checksum of a data command's payload.
 */
#include "flasher/LoaderCommand.h"

std::string TLoaderCommand::Packet(TLoaderOpcode AOpcode, const std::string &AData, std::uint32_t AChecksum)
{
    const auto Size = static_cast<std::uint16_t>(AData.size());
    std::string Packet;
    Packet.reserve(8 + AData.size());
    Packet.push_back('\0');
    Packet.push_back(static_cast<char>(AOpcode));
    Packet.push_back(static_cast<char>(Size & 0xFF));
    Packet.push_back(static_cast<char>(Size >> 8));
    // Checksum yields at most 0xFF, so for a data command the upper three bytes of this word are
    // zero.
    Packet += Word(AChecksum);
    Packet += AData;
    return Packet;
}

std::uint32_t TLoaderCommand::Checksum(const std::string &ABytes)
{
    // Bytes 01 02 give 0xEF ^ 0x01 ^ 0x02 = 0xEC.
    std::uint8_t Sum = ChecksumSeed;
    for (const char Byte : ABytes)
        Sum ^= static_cast<std::uint8_t>(Byte);
    return Sum;
}

std::string TLoaderCommand::Word(std::uint32_t AValue)
{
    std::string Bytes(4, '\0');
    // Lowest byte first: 0x00012345 becomes 45 23 01 00.
    for (int Index = 0; Index < 4; ++Index)
        Bytes[Index] = static_cast<char>((AValue >> (8 * Index)) & 0xFF);
    return Bytes;
}

std::string TLoaderCommand::SyncData()
{
    return std::string("\x07\x07\x12\x20", 4) + std::string(32, '\x55');
}
