/*
 * Frames a packet by escaping each 0xC0 and 0xDB inside it, so only the two end bytes mark its
 * bounds.
 */
#include "flasher/Slip.h"

std::string TSlip::Encode(const std::string &APacket)
{
    std::string Frame;
    Frame.reserve(APacket.size() + APacket.size() / 16 + 2);
    Frame.push_back(static_cast<char>(End));
    for (const char Byte : APacket) {
        const auto Value = static_cast<unsigned char>(Byte);
        // Example: the packet 01 C0 DB is sent as C0 01 DB DC DB DD C0.
        if (Value == End) {
            Frame.push_back(static_cast<char>(Escape));
            Frame.push_back(static_cast<char>(EscapedEnd));
        } else if (Value == Escape) {
            Frame.push_back(static_cast<char>(Escape));
            Frame.push_back(static_cast<char>(EscapedEscape));
        } else {
            Frame.push_back(Byte);
        }
    }
    Frame.push_back(static_cast<char>(End));
    return Frame;
}
