#include "platform/SharedRegion.h"

#include <algorithm>
#include <cstring>

const char *const SharedRegionOwnerStep = "RegionOwner";

#ifdef _WIN32

#include "platform/WideText.h"

#include <windows.h>

#include <aclapi.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

// A mapping cannot grow once made, so every region reserves room for the largest text and
// commits pages as its texts need them; a reader copies the committed pages. A mapping lives
// while a handle to it is open: a writer keeps one until the region is removed or it ends.
namespace {

constexpr std::size_t RegionReserve = std::size_t{256} << 20;

// Closes a handle when the operation leaves, whichever way it leaves.
class THandle
{
public:
    explicit THandle(HANDLE AHandle) : FHandle(AHandle) {}
    ~THandle()
    {
        if (FHandle)
            CloseHandle(FHandle);
    }
    THandle(const THandle &) = delete;
    THandle &operator=(const THandle &) = delete;
    HANDLE Get() const { return FHandle; }
    HANDLE Release() { return std::exchange(FHandle, nullptr); }

private:
    HANDLE FHandle;
};

// Unmaps a view when the operation leaves.
class TView
{
public:
    explicit TView(void *AView) : FView(AView) {}
    ~TView()
    {
        if (FView)
            UnmapViewOfFile(FView);
    }
    TView(const TView &) = delete;
    TView &operator=(const TView &) = delete;
    char *Get() const { return static_cast<char *>(FView); }

private:
    void *FView;
};

// The user's own security: the user owns the region and is the only one let in.
class TPrivateSecurity
{
public:
    static const TPrivateSecurity &Obj()
    {
        static const TPrivateSecurity *Instance = new TPrivateSecurity;
        return *Instance;
    }

    PSID User() const { return FUser.empty() ? nullptr : reinterpret_cast<const TOKEN_USER *>(FUser.data())->User.Sid; }
    PACL Access() const { return reinterpret_cast<PACL>(const_cast<unsigned char *>(FAccess.data())); }
    SECURITY_ATTRIBUTES *Attributes() const { return &FAttributes; }

private:
    TPrivateSecurity()
    {
        HANDLE Token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &Token))
            return;
        DWORD Size = 0;
        GetTokenInformation(Token, TokenUser, nullptr, 0, &Size);
        FUser.resize(Size);
        if (!GetTokenInformation(Token, TokenUser, FUser.data(), Size, &Size))
            FUser.clear();
        CloseHandle(Token);
        if (FUser.empty())
            return;
        FAccess.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(User()));
        InitializeAcl(Access(), static_cast<DWORD>(FAccess.size()), ACL_REVISION);
        AddAccessAllowedAce(Access(), ACL_REVISION, GENERIC_ALL, User());
        InitializeSecurityDescriptor(&FDescriptor, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorOwner(&FDescriptor, User(), FALSE);
        SetSecurityDescriptorDacl(&FDescriptor, TRUE, Access(), FALSE);
        SetSecurityDescriptorControl(&FDescriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    }

    std::vector<unsigned char> FUser;
    std::vector<unsigned char> FAccess;
    SECURITY_DESCRIPTOR FDescriptor{};
    mutable SECURITY_ATTRIBUTES FAttributes{sizeof(SECURITY_ATTRIBUTES), &FDescriptor, FALSE};
};

// A region is its user's own: one that another user made (who could read what is written into it,
// or put in what is read) is refused; one of ours is closed to everyone else.
std::optional<TSharedRegionError> CheckOwner(HANDLE ARegion)
{
    const TPrivateSecurity &Security = TPrivateSecurity::Obj();
    if (Security.User() == nullptr)
        return TSharedRegionError{SharedRegionOwnerStep, static_cast<int>(ERROR_NO_TOKEN)};
    PSID Owner = nullptr;
    PSECURITY_DESCRIPTOR Descriptor = nullptr;
    const DWORD Error = GetSecurityInfo(ARegion, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &Owner, nullptr, nullptr,
                                        nullptr, &Descriptor);
    if (Error != ERROR_SUCCESS)
        return TSharedRegionError{SharedRegionOwnerStep, static_cast<int>(Error)};
    const bool Ours = Owner != nullptr && EqualSid(Owner, Security.User());
    LocalFree(Descriptor);
    if (!Ours)
        return TSharedRegionError{SharedRegionOwnerStep, static_cast<int>(ERROR_ACCESS_DENIED)};
    const DWORD Closed =
        SetSecurityInfo(ARegion, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                        nullptr, nullptr, Security.Access(), nullptr);
    if (Closed != ERROR_SUCCESS)
        return TSharedRegionError{SharedRegionOwnerStep, static_cast<int>(Closed)};
    return std::nullopt;
}

// How many bytes from the start of a view are committed.
std::size_t CommittedSize(const void *AView)
{
    MEMORY_BASIC_INFORMATION Info{};
    if (VirtualQuery(AView, &Info, sizeof(Info)) == 0 || Info.State != MEM_COMMIT)
        return 0;
    return Info.RegionSize;
}

TSharedRegionError LastError(const char *AStep)
{
    return TSharedRegionError{AStep, static_cast<int>(GetLastError())};
}

// The handles this process keeps open on the regions it wrote, by name; never freed, so a
// region is still there for the exit handlers of other modules.
struct TKeptRegions {
    std::mutex Lock;
    std::map<std::string, HANDLE> Handles;
};

TKeptRegions &KeptRegions()
{
    static TKeptRegions *Instance = new TKeptRegions;
    return *Instance;
}

void KeepOpen(const std::string &AName, THandle &ARegion)
{
    TKeptRegions &Kept = KeptRegions();
    std::lock_guard<std::mutex> Guard(Kept.Lock);
    if (Kept.Handles.find(AName) == Kept.Handles.end())
        Kept.Handles[AName] = ARegion.Release();
}

} // namespace

std::optional<TSharedRegionError> ReadSharedRegion(const std::string &AName, std::string &ABytes)
{
    ABytes.clear();
    const THandle Region(OpenFileMappingW(FILE_MAP_READ | READ_CONTROL | WRITE_DAC, FALSE, WideText(AName).c_str()));
    if (Region.Get() == nullptr)
        return LastError("OpenFileMapping");
    if (const auto Error = CheckOwner(Region.Get()))
        return Error;
    const TView View(MapViewOfFile(Region.Get(), FILE_MAP_READ, 0, 0, 0));
    if (View.Get() == nullptr)
        return LastError("MapViewOfFile");
    const std::size_t Size = CommittedSize(View.Get());
    if (Size >= 2)
        ABytes.assign(View.Get(), Size);
    return std::nullopt;
}

std::optional<TSharedRegionError> WriteSharedRegion(const std::string &AName, const std::string &ABytes,
                                                    std::size_t ASize)
{
    const std::size_t Needed = std::max(ASize, ABytes.size());
    if (Needed > RegionReserve)
        return TSharedRegionError{"CreateFileMapping", static_cast<int>(ERROR_NOT_ENOUGH_MEMORY)};
    THandle Region(CreateFileMappingW(INVALID_HANDLE_VALUE, TPrivateSecurity::Obj().Attributes(),
                                      PAGE_READWRITE | SEC_RESERVE, static_cast<DWORD>(RegionReserve >> 32),
                                      static_cast<DWORD>(RegionReserve & 0xFFFFFFFF), WideText(AName).c_str()));
    if (Region.Get() == nullptr)
        return LastError("CreateFileMapping");
    if (const auto Error = CheckOwner(Region.Get()))
        return Error;
    const TView View(MapViewOfFile(Region.Get(), FILE_MAP_WRITE, 0, 0, 0));
    if (View.Get() == nullptr)
        return LastError("MapViewOfFile");
    if (CommittedSize(View.Get()) < Needed && VirtualAlloc(View.Get(), Needed, MEM_COMMIT, PAGE_READWRITE) == nullptr)
        return LastError("MapViewOfFile");
    std::memset(View.Get(), 0, CommittedSize(View.Get()));
    std::memcpy(View.Get(), ABytes.data(), ABytes.size());
    KeepOpen(AName, Region);
    return std::nullopt;
}

void RemoveSharedRegion(const std::string &AName)
{
    TKeptRegions &Kept = KeptRegions();
    std::lock_guard<std::mutex> Guard(Kept.Lock);
    const auto Found = Kept.Handles.find(AName);
    if (Found == Kept.Handles.end())
        return;
    CloseHandle(Found->second);
    Kept.Handles.erase(Found);
}

#else

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Region names are single path components under the root of the shared-memory names.
std::string SystemName(const std::string &AName)
{
    return "/" + AName;
}

// Closes a region's descriptor when the operation leaves, whichever way it leaves.
class TDescriptor
{
public:
    explicit TDescriptor(int AHandle) : FHandle(AHandle) {}
    ~TDescriptor() { ::close(FHandle); }
    TDescriptor(const TDescriptor &) = delete;
    TDescriptor &operator=(const TDescriptor &) = delete;

private:
    int FHandle;
};

// A region is its user's own: one that another user made (who could read what is written into it,
// or put in what is read) is refused; one of ours that others could open is closed to them.
std::optional<TSharedRegionError> CheckOwner(int AHandle)
{
    struct stat Info {};
    if (::fstat(AHandle, &Info) != 0)
        return TSharedRegionError{"OpenFileMapping", errno};
    if (Info.st_uid != ::geteuid())
        return TSharedRegionError{SharedRegionOwnerStep, EACCES};
    if ((Info.st_mode & 077) != 0 && ::fchmod(AHandle, 0600) != 0)
        return TSharedRegionError{SharedRegionOwnerStep, errno};
    return std::nullopt;
}

} // namespace

std::optional<TSharedRegionError> ReadSharedRegion(const std::string &AName, std::string &ABytes)
{
    ABytes.clear();
    const int Handle = ::shm_open(SystemName(AName).c_str(), O_RDONLY, 0);
    if (Handle < 0)
        return TSharedRegionError{"OpenFileMapping", errno};
    const TDescriptor Closer(Handle);
    if (const auto Error = CheckOwner(Handle))
        return Error;
    struct stat Info {};
    const std::size_t Size = ::fstat(Handle, &Info) == 0 ? static_cast<std::size_t>(Info.st_size) : 0;
    if (Size < 2)
        return std::nullopt;
    void *View = ::mmap(nullptr, Size, PROT_READ, MAP_SHARED, Handle, 0);
    if (View == MAP_FAILED)
        return TSharedRegionError{"MapViewOfFile", errno};
    ABytes.assign(static_cast<const char *>(View), Size);
    ::munmap(View, Size);
    return std::nullopt;
}

std::optional<TSharedRegionError> WriteSharedRegion(const std::string &AName, const std::string &ABytes,
                                                    std::size_t ASize)
{
    const std::string Name = SystemName(AName);
    int Handle = ::shm_open(Name.c_str(), O_RDWR, 0);
    if (Handle < 0 && errno == ENOENT)
        Handle = ::shm_open(Name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (Handle < 0)
        return TSharedRegionError{"CreateFileMapping", errno};
    const TDescriptor Closer(Handle);
    if (const auto Error = CheckOwner(Handle))
        return Error;
    const std::size_t Needed = std::max(ASize, ABytes.size());
    struct stat Info {};
    if (::fstat(Handle, &Info) != 0)
        return TSharedRegionError{"CreateFileMapping", errno};
    std::size_t Size = static_cast<std::size_t>(Info.st_size);
    if (Size < Needed) {
        if (::ftruncate(Handle, static_cast<off_t>(Needed)) != 0)
            return TSharedRegionError{"CreateFileMapping", errno};
        Size = Needed;
    }
    void *View = ::mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, Handle, 0);
    if (View == MAP_FAILED)
        return TSharedRegionError{"MapViewOfFile", errno};
    std::memset(View, 0, Size);
    std::memcpy(View, ABytes.data(), ABytes.size());
    ::munmap(View, Size);
    return std::nullopt;
}

void RemoveSharedRegion(const std::string &AName)
{
    ::shm_unlink(SystemName(AName).c_str());
}

#endif
