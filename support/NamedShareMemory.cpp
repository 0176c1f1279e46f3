#include "support/NamedShareMemory.h"

#include "platform/SharedRegion.h"
#include "platform/SystemProcess.h"
#include "support/DebugTools.h"
#include "support/Utf16Text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace {

void ReportError(const std::string &AName, const TSharedRegionError &AError)
{
    if (std::string(AError.Step) == SharedRegionOwnerStep)
        DebugOutput("TNamedShareMemory - refused \"" + AName + "\": another user owns it");
    DebugOutput("[ERROR] " + std::string(AError.Step) + " = " + std::to_string(AError.Code));
}

// Anything outside a safe set of name characters, hex-escaped.
std::string EscapedName(const std::string &AName)
{
    std::string Result;
    for (const unsigned char Char : AName) {
        if (std::isalnum(Char) || Char == '.' || Char == '-' || Char == '_') {
            Result += static_cast<char>(Char);
        } else {
            char Escape[4];
            std::snprintf(Escape, sizeof(Escape), "%%%02X", Char);
            Result += Escape;
        }
    }
    return Result;
}

// Region names are single path components. The user id keeps the regions of different users
// apart; the environment variable VEMTO_SHARE_SCOPE, when set, keeps a group of processes (the
// tests that run side by side) apart from every other one of the same user.
std::string RegionName(const std::string &AName)
{
    std::string Result = "vemto." + std::to_string(CurrentUserId()) + ".";
    if (const char *Scope = std::getenv("VEMTO_SHARE_SCOPE"); Scope && *Scope)
        Result += EscapedName(Scope) + ".";
    return Result + EscapedName(AName);
}

// The names of the regions this process wrote. A region lives until its name is removed, so
// nothing needs holding open; at a normal exit the names are removed, as a region does not
// outlive its writers.
class TWrittenRegions
{
public:
    static TWrittenRegions &Obj()
    {
        static TWrittenRegions *Instance = new TWrittenRegions;
        return *Instance;
    }

    std::mutex Lock;
    std::set<std::string> Names;

private:
    TWrittenRegions()
    {
        std::atexit([] {
            TWrittenRegions &Regions = Obj();
            std::lock_guard<std::mutex> Guard(Regions.Lock);
            for (const std::string &Name : Regions.Names)
                RemoveSharedRegion(Name);
            Regions.Names.clear();
        });
    }
};

} // namespace

std::string TNamedShareMemory::Read(const std::string &AName)
{
    std::string Bytes;
    if (const auto Error = ReadSharedRegion(RegionName(AName), Bytes)) {
        ReportError(AName, *Error);
        return std::string();
    }
    std::u16string Units;
    for (std::size_t Pos = 0; Pos + 1 < Bytes.size(); Pos += 2) {
        const char16_t Unit = static_cast<char16_t>(static_cast<std::uint8_t>(Bytes[Pos])
                                                    | (static_cast<std::uint8_t>(Bytes[Pos + 1]) << 8));
        if (Unit == 0)
            break;
        Units += Unit;
    }
    return Utf16ToUtf8(Units);
}

bool TNamedShareMemory::Write(const std::string &AName, const std::string &AMsg)
{
    const std::string Name = RegionName(AName);
    TWrittenRegions &Regions = TWrittenRegions::Obj();
    std::lock_guard<std::mutex> Guard(Regions.Lock);
    const std::u16string Units = Utf8ToUtf16(AMsg);
    std::string Bytes(Units.size() * 2, '\0');
    for (std::size_t Index = 0; Index < Units.size(); ++Index) {
        Bytes[Index * 2] = static_cast<char>(Units[Index] & 0xFF);
        Bytes[Index * 2 + 1] = static_cast<char>(Units[Index] >> 8);
    }
    // Room for the text and its closing zero unit.
    Regions.Names.insert(Name);
    if (const auto Error = WriteSharedRegion(Name, Bytes, std::max(RegionSize(), Bytes.size() + 2))) {
        ReportError(AName, *Error);
        return false;
    }
    return true;
}
