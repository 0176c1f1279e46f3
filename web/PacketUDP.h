#pragma once

#include "support/Memory.h"

#include <string>

// One datagram with its peer: the dotted IPv4 address, the port and a copy of the bytes.
class TPacketUDP
{
public:
    TPacketUDP(const std::string &AHost, int APort, const void *AData, int ASize)
        : Host(AHost), Port(APort), Memory(AData, ASize)
    {}

    std::string Host;
    int Port = 0;
    TMemory Memory;
};
