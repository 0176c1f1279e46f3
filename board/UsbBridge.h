#pragma once

#include <cstdint>
#include <optional>

// A USB serial chip that boards carry, known by its USB vendor id and, where one vendor makes
// several chips, its product id.
struct TUsbBridge {
    static constexpr std::uint16_t AnyProduct = 0;

    const char *Name;
    std::uint16_t Vendor;
    std::uint16_t Product;
    // Lower ranks are offered first.
    int Rank;
};

// The bridge behind a port with these ids, or nullptr for any other port.
const TUsbBridge *FindUsbBridge(std::optional<std::uint16_t> AVendor, std::optional<std::uint16_t> AProduct);
