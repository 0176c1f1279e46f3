#pragma once

#include <string>

// SLIP framing of the ROM loader's packets: a packet goes between two 0xC0 bytes, and inside it
// 0xC0 is sent as 0xDB 0xDC and 0xDB 0xDD stands for 0xDB.
class TSlip
{
public:
    static constexpr unsigned char End = 0xC0;
    static constexpr unsigned char Escape = 0xDB;
    static constexpr unsigned char EscapedEnd = 0xDC;
    static constexpr unsigned char EscapedEscape = 0xDD;

    // APacket between its two end bytes, escaped.
    static std::string Encode(const std::string &APacket);
};
