/*
 * Every constructor allocates through do_Allocate; the text form first converts the text with
 * TextToBytes.
 */
#include "support/Packet.h"

#include "support/ZunaLibBase.h"

#include <cstring>
#include <new>

TPacket::TPacket(int ASize)
{
    do_Allocate(nullptr, ASize);
}

TPacket::TPacket(const void *AData, int ASize)
{
    do_Allocate(AData, ASize);
}

TPacket::TPacket(const void *AData, int ASize, void *ATag) : Tag(ATag)
{
    do_Allocate(AData, ASize);
}

TPacket::TPacket(const std::string &AText)
{
    const std::vector<std::uint8_t> Bytes = TextToBytes(AText);
    do_Allocate(Bytes.data(), static_cast<int>(Bytes.size()));
}

// A block that cannot be had leaves the packet empty rather than failing its holder.
void TPacket::do_Allocate(const void *AData, int ASize)
{
    // A zero or negative size leaves Data null and Size at 0.
    if (ASize <= 0)
        return;
    // The nothrow form answers nullptr instead of throwing when memory runs out.
    Data = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(ASize)];
    if (Data == nullptr)
        return;
    Size = ASize;
    // The size-only constructor passes no data, so its bytes are left uninitialised.
    if (AData != nullptr)
        std::memcpy(Data, AData, static_cast<std::size_t>(ASize));
}

void TPacket::ReleaseData()
{
    delete[] Data;
    Data = nullptr;
    Size = 0;
}

void TPacket::Assign(const TPacket &APacket)
{
    // Without this check, assigning a packet to itself would free the block before copying from
    // it.
    if (&APacket == this)
        return;
    ReleaseData();
    // If this allocation fails the packet ends empty but still takes APacket's tag.
    do_Allocate(APacket.Data, APacket.Size);
    Tag = APacket.Tag;
}

std::string TPacket::ToString() const
{
    return BytesToText(Data, Size);
}
