#include "platform/InstanceLock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef _WIN32

TInstanceLock::TInstanceLock(const std::string &, const std::string &AName)
{
    FHandle = CreateMutexA(nullptr, TRUE, AName.c_str());
    if (FHandle && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(FHandle);
        FHandle = nullptr;
    }
    FOwned = FHandle != nullptr;
}

TInstanceLock::~TInstanceLock()
{
    if (FHandle)
        CloseHandle(FHandle);
}

#else

TInstanceLock::TInstanceLock(const std::string &AFolder, const std::string &AName)
{
    const std::string Name = AFolder + AName + "-" + std::to_string(::getuid());
    FHandle = ::open(Name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat Info {};
    if (FHandle < 0 || ::fstat(FHandle, &Info) != 0 || Info.st_uid != ::getuid()) {
        // A lock file that is not this user's own (another user's in the shared temporary
        // folder, or none at all) must not keep the program from starting.
        if (FHandle >= 0)
            ::close(FHandle);
        FHandle = -1;
        FUncheckedPath = Name;
    } else if (::flock(FHandle, LOCK_EX | LOCK_NB) != 0) {
        ::close(FHandle);
        FHandle = -1;
    }
    FOwned = FHandle >= 0;
}

TInstanceLock::~TInstanceLock()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

#endif
