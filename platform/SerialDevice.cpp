#include "platform/SerialDevice.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

std::string SerialDevicePath(const std::string &APort)
{
    return !APort.empty() && APort[0] == '/' ? APort : "/dev/" + APort;
}

int SerialDeviceLookupError(const std::string &APath)
{
    struct stat Info;
    return ::stat(APath.c_str(), &Info) != 0 ? errno : 0;
}

bool SerialDeviceUsable(const std::string &APath)
{
    return ::access(APath.c_str(), R_OK | W_OK) == 0;
}

int DuplicateSerialHandle(long long AHandle, int &AError)
{
    const int Copy = ::fcntl(static_cast<int>(AHandle), F_DUPFD_CLOEXEC, 0);
    AError = Copy < 0 ? errno : 0;
    return Copy;
}

void CloseSerialHandle(int AHandle)
{
    ::close(AHandle);
}

int WriteSerialBefore(int AHandle, const char *AData, std::size_t ASize,
                      std::chrono::steady_clock::time_point ADeadline)
{
    using Clock = std::chrono::steady_clock;
    std::size_t Done = 0;
    while (Done < ASize) {
        const ssize_t Written = ::write(AHandle, AData + Done, ASize - Done);
        if (Written > 0) {
            Done += static_cast<std::size_t>(Written);
            continue;
        }
        if (Written < 0 && errno != EAGAIN && errno != EINTR)
            return errno;
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(ADeadline - Clock::now()).count();
        if (Left <= 0)
            return ETIMEDOUT;
        pollfd Poll{AHandle, POLLOUT, 0};
        if (::poll(&Poll, 1, static_cast<int>(Left)) < 0 && errno != EINTR)
            return errno;
    }
    return 0;
}
