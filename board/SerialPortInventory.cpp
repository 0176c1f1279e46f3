/*
 * Lists the serial ports the system reports, followed by the program's named ports, and gives each
 * a caption. Ports() builds one entry per port from Qt's port list and fills vendor and product
 * only when the port reports them. Captions() runs each entry through Caption(), which names the
 * port after its USB bridge, its description or a generic name, with the location in parentheses.
 */
#include "board/SerialPortInventory.h"

#include <QSerialPortInfo>

#include "board/NamedPorts.h"

namespace {

const std::uint16_t SiliconLabsVendor = 0x10C4;
const std::uint16_t QinHengVendor = 0x1A86;

} // namespace

std::vector<std::string> TSerialPortInventory::Captions()
{
    std::vector<std::string> Result;
    for (const TPortInfo &Port : Ports())
        Result.push_back(Caption(Port.Vendor, Port.Description, Port.Location));
    return Result;
}

std::vector<IPortInventory::TPortInfo> TSerialPortInventory::Ports()
{
    std::vector<TPortInfo> Result;
    for (const QSerialPortInfo &Info : QSerialPortInfo::availablePorts()) {
#ifdef Q_OS_WIN
        // Windows names ports as COM3 and so does its device list.
        const QString Location = Info.portName();
#else
        const QString Location = Info.systemLocation();
#endif
        // Vendor and product start empty, so a port that reports neither falls to its description
        // in Caption().
        TPortInfo Port{Location.toStdString(), Info.description().toStdString(), {}, {}};
        if (Info.hasVendorIdentifier())
            Port.Vendor = Info.vendorIdentifier();
        if (Info.hasProductIdentifier())
            Port.Product = Info.productIdentifier();
        Port.SerialNumber = Info.serialNumber().toStdString();
        Result.push_back(std::move(Port));
    }
    // A board inside the program is always there, for whoever has no board at hand.
    for (const TNamedPort &Named : NamedPorts())
        Result.push_back({Named.Name, Named.Caption(), {}, {}});
    return Result;
}

bool TSerialPortInventory::CaseSensitiveNames() const
{
#ifdef Q_OS_WIN
    return false;
#else
    return true;
#endif
}

std::string TSerialPortInventory::Caption(std::optional<std::uint16_t> AVendor, const std::string &ADescription,
                                          const std::string &ALocation)
{
    std::string Name;
    // An empty optional compares unequal to both vendors. For example, no vendor, an empty
    // description and "/dev/ttyS0" give "Serial Port (/dev/ttyS0)".
    if (AVendor == SiliconLabsVendor)
        Name = "Silicon Labs CP210x USB to UART Bridge";
    else if (AVendor == QinHengVendor)
        Name = "USB-SERIAL CH340";
    else if (!ADescription.empty())
        Name = ADescription;
    else
        Name = "Serial Port";
    return Name + " (" + ALocation + ")";
}
