#pragma once

#include "support/Packet.h"

// A packet that owns its block and releases it when destroyed.
class TMemory : public TPacket
{
public:
    using TPacket::TPacket;
    ~TMemory() override;
};
