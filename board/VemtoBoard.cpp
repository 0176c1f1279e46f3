/*
 * Picks the board's serial port from what a port inventory reports: the system's serial ports
 * unless another inventory is given. GetPort first looks for a CP210x or CH340 caption and takes
 * the port named in it; otherwise it falls back to the top entry of Ports(), which ranks ports by
 * the USB bridge table and then by a natural order of names. IsPresent, Info and SamePort look a
 * port up again by name, serial number or USB ids, so a device that came back under another name
 * can still be found.
 */
#include "board/VemtoBoard.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include <QFileInfo>
#include <QString>

#include "board/SerialPortInventory.h"
#include "board/UsbBridge.h"
#include "core/Disk.h"
#include "platform/SerialDevice.h"
#include "support/DebugTools.h"
#include "support/ZunaLibBase.h"

namespace {

// Puts "\n" between lines and none after the last; an empty list gives empty text.
std::string JoinLines(const std::vector<std::string> &ALines)
{
    std::string Result;
    for (std::size_t Index = 0; Index < ALines.size(); ++Index)
        Result += (Index == 0 ? "" : "\n") + ALines[Index];
    return Result;
}

// Silicon Labs bridges are preferred; a CH340 is taken only when there is none.
const std::string *FindBridge(const std::vector<std::string> &ACaptions)
{
    // Two passes, so a CP210x anywhere in the list wins over a CH340 listed before it; the CP210x
    // test matches only at the caption's start, the CH340 test anywhere. The pointer returned
    // points into ACaptions and is valid only while that vector lives.
    auto Found = std::find_if(ACaptions.begin(), ACaptions.end(),
                              [](const std::string &ACaption) { return ACaption.starts_with("Silicon Labs CP210x"); });
    if (Found == ACaptions.end())
        Found = std::find_if(ACaptions.begin(), ACaptions.end(),
                             [](const std::string &ACaption) { return ACaption.find("CH340") != std::string::npos; });
    return Found == ACaptions.end() ? nullptr : &*Found;
}

// Port names in the order people count them: ttyUSB2 before ttyUSB10.
bool NameBefore(const std::string &A, const std::string &B)
{
    std::size_t AAt = 0, BAt = 0;
    while (AAt < A.size() && BAt < B.size()) {
        // Runs of digits compare as numbers: a shorter run is smaller, and runs of equal length
        // compare as text. For "ttyUSB2" against "ttyUSB10" the runs are "2" and "10", length 1 <
        // 2, so ttyUSB2 comes first.
        if (std::isdigit(static_cast<unsigned char>(A[AAt])) && std::isdigit(static_cast<unsigned char>(B[BAt]))) {
            const std::size_t AEnd = A.find_first_not_of("0123456789", AAt);
            const std::size_t BEnd = B.find_first_not_of("0123456789", BAt);
            const std::string ANumber = A.substr(AAt, AEnd - AAt), BNumber = B.substr(BAt, BEnd - BAt);
            if (ANumber.size() != BNumber.size())
                return ANumber.size() < BNumber.size();
            if (ANumber != BNumber)
                return ANumber < BNumber;
            AAt = AEnd == std::string::npos ? A.size() : AEnd;
            BAt = BEnd == std::string::npos ? B.size() : BEnd;
        } else if (A[AAt] != B[BAt]) {
            return A[AAt] < B[BAt];
        } else {
            ++AAt;
            ++BAt;
        }
    }
    // After a common stretch the name with less left comes first, so "COM" sorts before "COM1".
    // Equal names give false, as a strict ordering for std::stable_sort requires.
    return A.size() - AAt < B.size() - BAt;
}

} // namespace

TVemtoBoard &TVemtoBoard::Obj()
{
    // A function-local static, built on the first call with the system's inventory.
    static TVemtoBoard Instance;
    return Instance;
}

TVemtoBoard::TVemtoBoard(std::unique_ptr<IPortInventory> AInventory) : FInventory(std::move(AInventory))
{
    // From here on FInventory is never null.
    if (!FInventory)
        FInventory = std::make_unique<TSerialPortInventory>();
}

std::string TVemtoBoard::GetPort()
{
    try {
        const std::vector<std::string> List = FInventory->Captions();
        DebugOutput(JoinLines(List));
        const std::string *Bridge = FindBridge(List);
        std::string Port;
        if (Bridge) {
            Port = TextBetween(*Bridge, "(", ")");
        } else {
            // Boards behind the other known bridges (FTDI, CH9102, USB CDC, ...) come next.
            const std::vector<TBoardState::TPort> Listed = Ports();
            // Ports with no known bridge have an empty Bridge and sort last, so an empty Bridge on
            // the first entry means no port sits behind a known bridge.
            if (Listed.empty() || Listed.front().Bridge.empty())
                return "";
            Port = Listed.front().Name;
        }
        // Where names are not case sensitive the name is lower-cased. The lambda takes unsigned
        // char so that tolower never sees a negative value.
        if (!FInventory->CaseSensitiveNames())
            std::transform(Port.begin(), Port.end(), Port.begin(),
                           [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
        return Port;
    } catch (const std::exception &E) {
        // A failing inventory is logged and answered like a missing board, with empty text.
        DebugOutput(std::string("TVemtoBoard.GetPort - ") + E.what());
        return "";
    }
}

std::vector<std::string> TVemtoBoard::Captions()
{
    return FInventory->Captions();
}

std::vector<TBoardState::TPort> TVemtoBoard::Ports()
{
    struct TRanked {
        TBoardState::TPort Port;
        int Rank;
    };
    // Above every rank in the bridge table (0 to 4), so ports behind no known bridge come after
    // all bridged ones.
    constexpr int OtherPortRank = 1000;
    std::vector<TRanked> Ranked;
    for (const IPortInventory::TPortInfo &Info : FInventory->Ports()) {
        const TUsbBridge *Bridge = FindUsbBridge(Info.Vendor, Info.Product);
        Ranked.push_back(
            {{Info.Location, Bridge ? Bridge->Name : "", Info.Description}, Bridge ? Bridge->Rank : OtherPortRank});
    }
    // For example, a CH340 on ttyUSB1 (rank 1) comes after a CP210x on ttyUSB9 (rank 0), and two
    // CH340 ports come as ttyUSB2 before ttyUSB10.
    std::stable_sort(Ranked.begin(), Ranked.end(), [](const TRanked &A, const TRanked &B) {
        return A.Rank != B.Rank ? A.Rank < B.Rank : NameBefore(A.Port.Name, B.Port.Name);
    });
    std::vector<TBoardState::TPort> Result;
    for (TRanked &Entry : Ranked)
        Result.push_back(std::move(Entry.Port));
    return Result;
}

bool TVemtoBoard::IsPresent(const std::string &APort)
{
    // An empty name is never present.
    if (APort.empty())
        return false;
#ifndef Q_OS_WIN
    // The device file answers at once; only a port without one needs the system's list.
    if (QFileInfo::exists(QString::fromStdString(SerialDevicePath(APort))))
        return true;
#endif
    const bool CaseSensitive = FInventory->CaseSensitiveNames();
    for (const IPortInventory::TPortInfo &Info : FInventory->Ports())
        if (CaseSensitive ? Info.Location == APort || Info.Location == "/dev/" + APort : SameText(Info.Location, APort))
            return true;
    return false;
}

IPortInventory::TPortInfo TVemtoBoard::Info(const std::string &APort)
{
    // Only an exact name match counts here, unlike IsPresent.
    for (IPortInventory::TPortInfo &Port : FInventory->Ports())
        if (Port.Location == APort)
            return Port;
    // A port no list shows keeps its name, and every other field stays empty.
    return {APort, "", {}, {}};
}

std::string TVemtoBoard::SamePort(const IPortInventory::TPortInfo &AWas)
{
    if (IsPresent(AWas.Location))
        return AWas.Location;
    // Without both USB ids there is nothing left to match by.
    if (!AWas.Vendor || !AWas.Product)
        return "";
    // The list is fetched once, so both passes search the same snapshot.
    const std::vector<IPortInventory::TPortInfo> Ports = FInventory->Ports();
    // A serial number counts only with the same vendor. In both passes the first port in inventory
    // order wins, so with two identical boards the first listed is taken.
    for (const IPortInventory::TPortInfo &Port : Ports)
        if (!AWas.SerialNumber.empty() && Port.SerialNumber == AWas.SerialNumber && Port.Vendor == AWas.Vendor)
            return Port.Location;
    for (const IPortInventory::TPortInfo &Port : Ports)
        if (Port.Vendor == AWas.Vendor && Port.Product == AWas.Product)
            return Port.Location;
    return "";
}
