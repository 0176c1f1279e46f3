#pragma once

#include <cstdint>
#include <string>

// A block of bytes with a caller's tag. A plain packet leaves its block to whoever holds it;
// TMemory releases it.
class TPacket
{
public:
    explicit TPacket(int ASize);
    TPacket(const void *AData, int ASize);
    TPacket(const void *AData, int ASize, void *ATag);
    explicit TPacket(const std::string &AText);
    TPacket(const TPacket &) = delete;
    TPacket &operator=(const TPacket &) = delete;
    virtual ~TPacket() = default;

    // Releases the own block, then takes a copy of APacket's bytes, size and tag.
    void Assign(const TPacket &APacket);
    std::string ToString() const;

    int Size = 0;
    std::uint8_t *Data = nullptr;
    void *Tag = nullptr;

protected:
    void ReleaseData();

private:
    void do_Allocate(const void *AData, int ASize);
};
