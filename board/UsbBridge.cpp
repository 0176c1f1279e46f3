#include "board/UsbBridge.h"

namespace {

// Chips with their own product id come before the vendor's catch-all row.
const TUsbBridge Bridges[] = {
    {"CP210x", 0x10C4, TUsbBridge::AnyProduct, 0},
    {"CH340", 0x1A86, 0x7523, 1},
    {"CH341", 0x1A86, 0x5523, 1},
    {"CH9102", 0x1A86, 0x55D4, 1},
    {"CH343", 0x1A86, 0x55D3, 1},
    {"CH342", 0x1A86, 0x55D2, 1},
    {"CH340", 0x1A86, TUsbBridge::AnyProduct, 1},
    {"FTDI", 0x0403, TUsbBridge::AnyProduct, 2},
    {"PL2303", 0x067B, TUsbBridge::AnyProduct, 3},
    // Boards whose own chip speaks USB (CDC ACM): Espressif, Raspberry Pi, MicroPython boards.
    {"USB CDC", 0x303A, TUsbBridge::AnyProduct, 4},
    {"USB CDC", 0x2E8A, TUsbBridge::AnyProduct, 4},
    {"USB CDC", 0xF055, TUsbBridge::AnyProduct, 4},
};

} // namespace

const TUsbBridge *FindUsbBridge(std::optional<std::uint16_t> AVendor, std::optional<std::uint16_t> AProduct)
{
    if (!AVendor)
        return nullptr;
    for (const TUsbBridge &Bridge : Bridges)
        if (Bridge.Vendor == *AVendor
            && (Bridge.Product == TUsbBridge::AnyProduct || (AProduct && Bridge.Product == *AProduct)))
            return &Bridge;
    return nullptr;
}
