/*
 * Runs a byte-by-byte state machine whose state lasts across calls, so a packet split over several
 * chunks is joined. Outside a packet, bytes go to the text until an end byte opens one. Inside it,
 * escapes are undone, and the closing end byte hands the packet over unless it broke.
 */
#include "flasher/SlipReader.h"

#include "flasher/Slip.h"

std::vector<std::string> TSlipReader::Feed(const std::string &AChunk)
{
    std::vector<std::string> Packets;
    for (const char Byte : AChunk) {
        const auto Value = static_cast<unsigned char>(Byte);
        if (!FInPacket) {
            if (Value == TSlip::End) {
                FInPacket = true;
                FPacket.clear();
                FEscaped = false;
                FBroken = false;
            } else {
                KeepText(Byte);
            }
            continue;
        }
        if (Value == TSlip::End) {
            // Two end bytes in a row are an empty packet: the second may start the next one.
            if (FPacket.empty() && !FBroken)
                continue;
            // A packet whose last byte is a lone escape is incomplete and dropped.
            if (!FBroken && !FEscaped)
                Packets.push_back(FPacket);
            FInPacket = false;
            FPacket.clear();
            continue;
        }
        // After a break, bytes are skipped until the end byte closes the packet.
        if (FBroken)
            continue;
        if (FEscaped) {
            FEscaped = false;
            if (Value == TSlip::EscapedEnd)
                FPacket.push_back(static_cast<char>(TSlip::End));
            else if (Value == TSlip::EscapedEscape)
                FPacket.push_back(static_cast<char>(TSlip::Escape));
            else
                FBroken = true;
        } else if (Value == TSlip::Escape) {
            FEscaped = true;
        } else {
            FPacket.push_back(Byte);
        }
        // Checked at each byte, so a packet breaks on the first byte past MaxPacket.
        if (FPacket.size() > MaxPacket)
            FBroken = true;
    }
    return Packets;
}

std::string TSlipReader::TakeText()
{
    std::string Text;
    Text.swap(FText);
    return Text;
}

void TSlipReader::DropPacket()
{
    FPacket.clear();
    FInPacket = false;
    FEscaped = false;
    FBroken = false;
}

void TSlipReader::KeepText(char AByte)
{
    // Once MaxText bytes are held, the oldest byte goes before the new one is added.
    if (FText.size() >= MaxText)
        FText.erase(0, FText.size() - MaxText + 1);
    FText.push_back(AByte);
}
