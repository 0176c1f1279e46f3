#include "board/SerialPortInventory.h"

#include <QSerialPortInfo>

namespace {

const std::uint16_t SiliconLabsVendor = 0x10C4;
const std::uint16_t QinHengVendor = 0x1A86;

}

std::vector<std::string> TSerialPortInventory::Captions()
{
  std::vector<std::string> Result;
  for (const QSerialPortInfo &Info : QSerialPortInfo::availablePorts()) {
    std::optional<std::uint16_t> Vendor;
    if (Info.hasVendorIdentifier())
      Vendor = Info.vendorIdentifier();
    Result.push_back(Caption(Vendor, Info.description().toStdString(), Info.systemLocation().toStdString()));
  }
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
