#include "platform/SharedRegion.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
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

const char *const SharedRegionOwnerStep = "RegionOwner";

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
