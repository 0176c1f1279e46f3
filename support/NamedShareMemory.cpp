#include "support/NamedShareMemory.h"

#include "support/DebugTools.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void ReportError(const char *AWhat, int AErrorCode)
{
    DebugOutput("[ERROR] " + std::string(AWhat) + " = " + std::to_string(AErrorCode));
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
    std::string Result = "/vemto." + std::to_string(getuid()) + ".";
    if (const char *Scope = std::getenv("VEMTO_SHARE_SCOPE"); Scope && *Scope)
        Result += EscapedName(Scope) + ".";
    return Result + EscapedName(AName);
}

// Closes a region's descriptor when the operation leaves, whichever way it leaves.
class TDescriptor
{
public:
    explicit TDescriptor(int AHandle) : FHandle(AHandle) {}
    ~TDescriptor() { close(FHandle); }
    TDescriptor(const TDescriptor &) = delete;
    TDescriptor &operator=(const TDescriptor &) = delete;

private:
    int FHandle;
};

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
                shm_unlink(Name.c_str());
            Regions.Names.clear();
        });
    }
};

std::u16string ToUtf16(const std::string &AText)
{
    return QString::fromUtf8(AText.data(), static_cast<qsizetype>(AText.size())).toStdU16String();
}

std::string FromUtf16(const std::u16string &AText)
{
    return QString::fromStdU16String(AText).toStdString();
}

} // namespace

std::string TNamedShareMemory::Read(const std::string &AName)
{
    const int Handle = shm_open(RegionName(AName).c_str(), O_RDONLY, 0);
    if (Handle < 0) {
        ReportError("OpenFileMapping", errno);
        return std::string();
    }
    const TDescriptor Closer(Handle);
    struct stat Info {};
    const std::size_t Size = fstat(Handle, &Info) == 0 ? static_cast<std::size_t>(Info.st_size) : 0;
    if (Size < 2)
        return std::string();
    void *View = mmap(nullptr, Size, PROT_READ, MAP_SHARED, Handle, 0);
    if (View == MAP_FAILED) {
        ReportError("MapViewOfFile", errno);
        return std::string();
    }
    const auto *Bytes = static_cast<const std::uint8_t *>(View);
    std::u16string Units;
    for (std::size_t Pos = 0; Pos + 1 < Size; Pos += 2) {
        const char16_t Unit = static_cast<char16_t>(Bytes[Pos] | (Bytes[Pos + 1] << 8));
        if (Unit == 0)
            break;
        Units += Unit;
    }
    munmap(View, Size);
    return FromUtf16(Units);
}

bool TNamedShareMemory::Write(const std::string &AName, const std::string &AMsg)
{
    const std::string Name = RegionName(AName);
    TWrittenRegions &Regions = TWrittenRegions::Obj();
    std::lock_guard<std::mutex> Guard(Regions.Lock);
    int Handle = shm_open(Name.c_str(), O_RDWR, 0);
    if (Handle < 0)
        Handle = shm_open(Name.c_str(), O_RDWR | O_CREAT, 0600);
    if (Handle < 0) {
        ReportError("CreateFileMapping", errno);
        return false;
    }
    Regions.Names.insert(Name);
    const TDescriptor Closer(Handle);
    const std::u16string Units = ToUtf16(AMsg);
    const std::size_t Needed = std::max(RegionSize(), (Units.size() + 1) * 2);
    struct stat Info {};
    if (fstat(Handle, &Info) != 0) {
        ReportError("CreateFileMapping", errno);
        return false;
    }
    // Regions only grow: a reader in another process may have the current size mapped.
    std::size_t Size = static_cast<std::size_t>(Info.st_size);
    if (Size < Needed) {
        if (ftruncate(Handle, static_cast<off_t>(Needed)) != 0) {
            ReportError("CreateFileMapping", errno);
            return false;
        }
        Size = Needed;
    }
    void *View = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, Handle, 0);
    if (View == MAP_FAILED) {
        ReportError("MapViewOfFile", errno);
        return false;
    }
    auto *Bytes = static_cast<std::uint8_t *>(View);
    std::memset(Bytes, 0, Size);
    for (std::size_t Index = 0; Index < Units.size(); ++Index) {
        Bytes[Index * 2] = static_cast<std::uint8_t>(Units[Index] & 0xFF);
        Bytes[Index * 2 + 1] = static_cast<std::uint8_t>(Units[Index] >> 8);
    }
    munmap(View, Size);
    return true;
}
