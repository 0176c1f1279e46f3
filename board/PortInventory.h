#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The platform's list of serial ports, each named by a caption that holds the port in parentheses.
class IPortInventory
{
public:
    // One port as the platform describes it; the ids are those of a USB device.
    struct TPortInfo {
        std::string Location;
        std::string Description;
        std::optional<std::uint16_t> Vendor;
        std::optional<std::uint16_t> Product;
        // The USB device's serial number, where it has one.
        std::string SerialNumber = {};
    };

    virtual ~IPortInventory() = default;

    virtual std::vector<std::string> Captions() = 0;
    virtual std::vector<TPortInfo> Ports() = 0;
    // Whether two port names that differ only in letter case name different ports.
    virtual bool CaseSensitiveNames() const = 0;
};
