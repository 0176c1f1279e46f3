#include <gtest/gtest.h>

#include <QSerialPortInfo>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/DebugCapture.h"
#include "board/SerialPortInventory.h"
#include "board/VemtoBoard.h"

namespace {

// A fixed list of ports, as one platform or another would describe them.
class TListedPorts : public IPortInventory {
public:
  TListedPorts(std::vector<std::string> ACaptions, bool ACaseSensitive)
      : FCaptions(std::move(ACaptions)), FCaseSensitive(ACaseSensitive)
  {
  }
  std::vector<std::string> Captions() override { return FCaptions; }
  bool CaseSensitiveNames() const override { return FCaseSensitive; }

private:
  std::vector<std::string> FCaptions;
  bool FCaseSensitive;
};

// An inventory whose platform query fails.
class TFailingPorts : public IPortInventory {
public:
  std::vector<std::string> Captions() override { throw std::runtime_error("no device list"); }
  bool CaseSensitiveNames() const override { return true; }
};

const std::string CP210x = "Silicon Labs CP210x USB to UART Bridge";

TEST(VemtoBoardTest, ChoosesTheFirstKnownBridgePreferringSiliconLabs)
{
  const struct {
    const char *Name;
    std::vector<std::string> Captions;
    bool CaseSensitive;
    std::string Port;
  } Cases[] = {
      {"CP210x after CH340", {"USB-SERIAL CH340 (/dev/ttyUSB1)", CP210x + " (/dev/ttyUSB0)"}, true, "/dev/ttyUSB0"},
      {"first of two CP210x", {CP210x + " (/dev/ttyUSB3)", CP210x + " (/dev/ttyUSB2)"}, true, "/dev/ttyUSB3"},
      {"CP210x worded otherwise", {"CP210x Silicon Labs (/dev/ttyUSB0)"}, true, ""},
      {"CH340 anywhere", {"CP210x Silicon Labs (/dev/ttyUSB0)", "Bridge CH340 X (/dev/ttyUSB1)"}, true, "/dev/ttyUSB1"},
      {"no parentheses", {CP210x}, true, ""},
      {"no closing parenthesis", {CP210x + " (/dev/ttyUSB0"}, true, ""},
      {"other ports only", {"Communications Port (COM1)", "ttyS0 (/dev/ttyS0)"}, false, ""},
      {"no ports", {}, true, ""},
      {"names with case kept", {CP210x + " (/dev/ttyACM0)"}, true, "/dev/ttyACM0"},
      {"names without case", {CP210x + " (COM3)"}, false, "com3"},
  };
  for (const auto &Case : Cases) {
    TVemtoBoard Board(std::make_unique<TListedPorts>(Case.Captions, Case.CaseSensitive));
    EXPECT_EQ(Board.GetPort(), Case.Port) << Case.Name;
  }
}

TEST(VemtoBoardTest, LogsTheWholeListAndAnyFailure)
{
  TDebugCapture Debug;
  TVemtoBoard Listed(std::make_unique<TListedPorts>(
      std::vector<std::string>{"USB-SERIAL CH340 (/dev/ttyUSB1)", "ttyS0 (/dev/ttyS0)"}, true));
  Listed.GetPort();
  TVemtoBoard Failing(std::make_unique<TFailingPorts>());
  EXPECT_EQ(Failing.GetPort(), "");
  EXPECT_TRUE(Debug.Contains("USB-SERIAL CH340 (/dev/ttyUSB1)\nttyS0 (/dev/ttyS0)"));
  EXPECT_TRUE(Debug.Contains("TVemtoBoard.GetPort - no device list"));
}

TEST(SerialPortInventoryTest, CaptionsPortsAfterTheirBridge)
{
  const struct {
    std::optional<std::uint16_t> Vendor;
    std::string Description;
    std::string Caption;
  } Cases[] = {
      {0x10C4, "CP2102 USB to UART Bridge Controller", CP210x + " (/dev/ttyUSB0)"},
      {0x1A86, "USB Serial", "USB-SERIAL CH340 (/dev/ttyUSB0)"},
      {0x0403, "FT232R USB UART", "FT232R USB UART (/dev/ttyUSB0)"},
      {std::nullopt, "", "Serial Port (/dev/ttyUSB0)"},
  };
  for (const auto &Case : Cases)
    EXPECT_EQ(TSerialPortInventory::Caption(Case.Vendor, Case.Description, "/dev/ttyUSB0"), Case.Caption);
}

TEST(SerialPortInventoryTest, ListsEverySystemPortWithItsLocation)
{
  const QList<QSerialPortInfo> Ports = QSerialPortInfo::availablePorts();
  const std::vector<std::string> Captions = TSerialPortInventory().Captions();
  ASSERT_EQ(Captions.size(), static_cast<std::size_t>(Ports.size()));
  for (std::size_t Index = 0; Index < Captions.size(); ++Index)
    EXPECT_TRUE(Captions[Index].ends_with(" (" + Ports[Index].systemLocation().toStdString() + ")"))
        << Captions[Index];
}

}
