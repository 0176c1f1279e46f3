#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Takes the bytes a ROM loader sends, in pieces of any size, and gives back its whole packets,
// unescaped. What comes between packets is the chip's own text (its boot lines), kept apart for
// whoever wants to read it. A packet with a broken escape or longer than MaxPacket bytes is
// dropped: the loader's bytes are not trusted.
class TSlipReader
{
public:
    static constexpr std::size_t MaxPacket = 0x10000 + 64;
    static constexpr std::size_t MaxText = 4096;

    // The packets AChunk completes.
    std::vector<std::string> Feed(const std::string &AChunk);
    // The text seen between packets since the last call, at most MaxText bytes, the newest kept.
    std::string TakeText();
    // Forgets a packet begun: the next end byte starts a packet. Called before each request,
    // since the loader only speaks when asked, so that a reply cut short earlier cannot swallow
    // the next one.
    void DropPacket();

private:
    void KeepText(char AByte);

    std::string FPacket;
    std::string FText;
    bool FInPacket = false;
    bool FEscaped = false;
    bool FBroken = false;
};
