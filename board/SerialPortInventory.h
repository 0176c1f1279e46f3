#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/PortInventory.h"

// The serial ports the system reports, captioned after their USB bridge as the Windows device list does.
class TSerialPortInventory : public IPortInventory
{
public:
    std::vector<std::string> Captions() override;
    std::vector<TPortInfo> Ports() override;
    bool CaseSensitiveNames() const override;

    static std::string Caption(std::optional<std::uint16_t> AVendor, const std::string &ADescription,
                               const std::string &ALocation);
};
