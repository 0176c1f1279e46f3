/*
 * Tests how TVemtoBoard picks, ranks and checks serial ports, feeding it fixed inventories so each
 * case controls the captions, USB ids and case rule, plus one inventory that throws. The board
 * takes ownership of its inventory through a unique_ptr. GetPort works from the captions and falls
 * back to the USB ids, Ports builds a ranked and labelled list from the port infos, and IsPresent
 * checks a name against the list or the file system. The last two tests use the real
 * TSerialPortInventory, whose static Caption builds the text a port is listed under and whose
 * Captions lists the system ports followed by a virtual board.
 */
#include <gtest/gtest.h>

#include <QSerialPortInfo>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/SerialPortInventory.h"
#include "board/VemtoBoard.h"
#include "common/DebugCapture.h"

namespace {

// A fixed list of ports, as one platform or another would describe them: captioned, or with
// their USB ids.
class TListedPorts : public IPortInventory
{
public:
    // Captions and ports are given separately, so a case that only tests caption matching can
    // leave APorts empty.
    TListedPorts(std::vector<std::string> ACaptions, bool ACaseSensitive, std::vector<TPortInfo> APorts = {})
        : FCaptions(std::move(ACaptions)), FPorts(std::move(APorts)), FCaseSensitive(ACaseSensitive)
    {}
    std::vector<std::string> Captions() override { return FCaptions; }
    std::vector<TPortInfo> Ports() override { return FPorts; }
    // When this is false the board compares names without case and reports them in lower case, as
    // the "(COM3)" case expecting "com3" shows.
    bool CaseSensitiveNames() const override { return FCaseSensitive; }

private:
    std::vector<std::string> FCaptions;
    std::vector<TPortInfo> FPorts;
    bool FCaseSensitive;
};

// An inventory whose platform query fails.
class TFailingPorts : public IPortInventory
{
public:
    // Both queries throw, so the board has to catch the error; LogsTheWholeListAndAnyFailure
    // expects an empty port and the logged message.
    std::vector<std::string> Captions() override { throw std::runtime_error("no device list"); }
    std::vector<TPortInfo> Ports() override { throw std::runtime_error("no device list"); }
    bool CaseSensitiveNames() const override { return true; }
};

// USB ids of the bridges the tables below use.
IPortInventory::TPortInfo UsbPort(const std::string &ALocation, std::uint16_t AVendor, std::uint16_t AProduct,
                                  const std::string &ADescription = "")
{
    // The field order is location, description, vendor, product, the same as the inline
    // initialisers below, where empty braces mean the port has no USB id.
    return {ALocation, ADescription, AVendor, AProduct};
}

// The exact caption the real inventory gives vendor 0x10C4. The GetPort table relies on this
// wording, since "CP210x Silicon Labs" in another order is not taken as a CP210x.
const std::string CP210x = "Silicon Labs CP210x USB to UART Bridge";

} // namespace

// Lets gtest show a failed Ports() comparison as name, bridge label and description.
void PrintTo(const TBoardState::TPort &APort, std::ostream *AOut)
{
    *AOut << APort.Name << " [" << APort.Bridge << "] " << APort.Description;
}

namespace {

// The first caption with the CP210x wording wins even when a CH340 is listed before it. Otherwise
// a caption containing "CH340" anywhere wins. The port is the text inside the closing parentheses,
// so a caption with no "(...)" or with no ")" gives no port at all.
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
        {"CH340 anywhere",
         {"CP210x Silicon Labs (/dev/ttyUSB0)", "Bridge CH340 X (/dev/ttyUSB1)"},
         true,
         "/dev/ttyUSB1"},
        {"no parentheses", {CP210x}, true, ""},
        {"no closing parenthesis", {CP210x + " (/dev/ttyUSB0"}, true, ""},
        {"other ports only", {"Communications Port (COM1)", "ttyS0 (/dev/ttyS0)"}, false, ""},
        {"no ports", {}, true, ""},
        {"names with case kept", {CP210x + " (/dev/ttyACM0)"}, true, "/dev/ttyACM0"},
        {"names without case", {CP210x + " (COM3)"}, false, "com3"},
    };
    for (const auto &Case : Cases) {
        // A fresh board for each case, so nothing chosen in one case carries over to the next.
        TVemtoBoard Board(std::make_unique<TListedPorts>(Case.Captions, Case.CaseSensitive));
        EXPECT_EQ(Board.GetPort(), Case.Port) << Case.Name;
    }
}

// None of these captions has the CP210x or CH340 wording, so the port can only be found through
// the vendor and product ids; the unknown 0x1234 device and the plain serial port are never
// chosen.
TEST(VemtoBoardTest, BoardsBehindOtherKnownBridgesAreFoundAfterCp210xAndCh340)
{
    const struct {
        const char *Name;
        std::vector<IPortInventory::TPortInfo> Ports;
        std::string Port;
    } Cases[] = {
        {"FTDI", {{"/dev/ttyS0", "ttyS0", {}, {}}, UsbPort("/dev/ttyUSB3", 0x0403, 0x6001)}, "/dev/ttyUSB3"},
        {"ESP32 native USB before a plain port",
         {UsbPort("/dev/ttyACM0", 0x303A, 0x1001), {"/dev/ttyS0", "", {}, {}}},
         "/dev/ttyACM0"},
        {"an unknown USB device", {UsbPort("/dev/ttyACM0", 0x1234, 0x0001, "Modem")}, ""},
        {"serial ports only", {{"/dev/ttyS0", "ttyS0", {}, {}}}, ""},
    };
    for (const auto &Case : Cases) {
        std::vector<std::string> Captions;
        for (const auto &Port : Case.Ports)
            Captions.push_back(TSerialPortInventory::Caption(Port.Vendor, Port.Description, Port.Location));
        TVemtoBoard Board(std::make_unique<TListedPorts>(Captions, true, Case.Ports));
        EXPECT_EQ(Board.GetPort(), Case.Port) << Case.Name;
    }
}

TEST(VemtoBoardTest, PortsListBoardsFirstLabelledByTheirBridge)
{
    // Captions are empty here, so only the port infos decide the ranking and the labels.
    TVemtoBoard Board(std::make_unique<TListedPorts>(
        std::vector<std::string>{}, true,
        std::vector<IPortInventory::TPortInfo>{
            {"/dev/ttyS0", "ttyS0", {}, {}},
            UsbPort("/dev/ttyUSB10", 0x1A86, 0x7523, "USB Serial"),
            UsbPort("/dev/ttyACM0", 0x1234, 0x0001, "Modem"),
            UsbPort("/dev/ttyUSB2", 0x1A86, 0x55D4, "USB Single Serial"),
            UsbPort("/dev/ttyUSB1", 0x0403, 0x6015, "FT231X USB UART"),
            UsbPort("/dev/ttyUSB0", 0x10C4, 0xEA60, "CP2102 USB to UART Bridge Controller"),
            UsbPort("/dev/ttyUSB9", 0x1A86, 0x7522, ""),
        }));
    // The order is CP210x, then the WCH chips sharing a single rank, then FTDI, then the unknown
    // USB modem, then the plain serial port. Within a rank the numbers compare as numbers, so
    // ttyUSB2, ttyUSB9 and ttyUSB10 come in that order, not in string order. Ports with no known
    // bridge get an empty label.
    const std::vector<TBoardState::TPort> Expected = {
        {"/dev/ttyUSB0", "CP210x", "CP2102 USB to UART Bridge Controller"},
        // One rank for the WCH chips, ttyUSB2 before ttyUSB10.
        {"/dev/ttyUSB2", "CH9102", "USB Single Serial"},
        {"/dev/ttyUSB9", "CH340", ""},
        {"/dev/ttyUSB10", "CH340", "USB Serial"},
        {"/dev/ttyUSB1", "FTDI", "FT231X USB UART"},
        {"/dev/ttyACM0", "", "Modem"},
        {"/dev/ttyS0", "", "ttyS0"},
    };
    EXPECT_EQ(Board.Ports(), Expected);
}

TEST(VemtoBoardTest, APortIsPresentWhileListedOrWhileItsDeviceFileExists)
{
    TVemtoBoard Board(std::make_unique<TListedPorts>(
        std::vector<std::string>{}, true,
        std::vector<IPortInventory::TPortInfo>{UsbPort("/dev/ttyUSB7", 0x10C4, 0xEA60)}));
    EXPECT_TRUE(Board.IsPresent("/dev/ttyUSB7"));
    // The bare device name is accepted as well as its full path.
    EXPECT_TRUE(Board.IsPresent("ttyUSB7"));
    // A pseudo-terminal is in no list; its device file tells.
    EXPECT_TRUE(Board.IsPresent("/dev/null"));
    EXPECT_FALSE(Board.IsPresent("/dev/ttyUSB8"));
    // An empty name is never present.
    EXPECT_FALSE(Board.IsPresent(""));

    TVemtoBoard NoCase(std::make_unique<TListedPorts>(
        std::vector<std::string>{}, false, std::vector<IPortInventory::TPortInfo>{{"COM3", "", 0x10C4, {}}}));
    // Without case, "com3" matches the listed "COM3".
    EXPECT_TRUE(NoCase.IsPresent("com3"));
}

TEST(VemtoBoardTest, LogsTheWholeListAndAnyFailure)
{
    // Collects the debug output for the rest of the test, so the logs of both boards below end up
    // in it.
    TDebugCapture Debug;
    TVemtoBoard Listed(std::make_unique<TListedPorts>(
        std::vector<std::string>{"USB-SERIAL CH340 (/dev/ttyUSB1)", "ttyS0 (/dev/ttyS0)"}, true));
    Listed.GetPort();
    TVemtoBoard Failing(std::make_unique<TFailingPorts>());
    EXPECT_EQ(Failing.GetPort(), "");
    // The listed board logs every caption, joined by newlines, in the order the inventory gave
    // them.
    EXPECT_TRUE(Debug.Contains("USB-SERIAL CH340 (/dev/ttyUSB1)\nttyS0 (/dev/ttyS0)"));
    EXPECT_TRUE(Debug.Contains("TVemtoBoard.GetPort - no device list"));
}

// Vendor 0x10C4 always gets the fixed CP210x caption and 0x1A86 gets "USB-SERIAL CH340", whatever
// their descriptions say. Other ports keep their own description, and a port with no vendor and no
// description is called "Serial Port". The location always follows in parentheses.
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

// The system's ports, and after them the virtual board, which is always there.
TEST(SerialPortInventoryTest, ListsEverySystemPortWithItsLocation)
{
    // The test checks against Qt's own list at run time, so it holds on any machine, and it
    // requires the two lists to be in the same order, index by index.
    const QList<QSerialPortInfo> Ports = QSerialPortInfo::availablePorts();
    const std::vector<std::string> Captions = TSerialPortInventory().Captions();
    // The one extra caption belongs to the virtual board.
    ASSERT_EQ(Captions.size(), static_cast<std::size_t>(Ports.size()) + 1);
    for (qsizetype Index = 0; Index < Ports.size(); ++Index)
        EXPECT_TRUE(Captions[Index].ends_with(" (" + Ports[Index].systemLocation().toStdString() + ")"))
            << Captions[Index];
    EXPECT_TRUE(Captions.back().ends_with(" (virtual)")) << Captions.back();
    // A default-constructed board also reports "virtual" as present.
    EXPECT_TRUE(TVemtoBoard().IsPresent("virtual"));
}

} // namespace
