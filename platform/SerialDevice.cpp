/*
 * Finds, checks, duplicates and writes to serial devices through the system's own calls, answering
 * the C library's error numbers on every system. On Windows, lookup and usability both try to open
 * the port the way the serial port class does, close it again, and map the failure through
 * SerialOpenErrorNumber. On POSIX they use stat and access instead. A duplicated handle travels as
 * an int and is later passed to WriteSerialBefore and CloseSerialHandle.
 */
#include "platform/SerialDevice.h"

#include <cerrno>

#ifdef _WIN32

#include "platform/ErrorNumber.h"
#include "platform/WideText.h"

#include <windows.h>

#include <algorithm>

namespace {

// Why the port cannot be opened as the serial port class opens it (for reading and writing, by
// this program alone, overlapped), or 0 when it could be; an opened port is closed again at once.
DWORD OpenFailure(const std::string &APath)
{
    HANDLE Port = CreateFileW(WideText(APath).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
    if (Port == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(Port);
    return 0;
}

// Closes the event of one overlapped write when the write leaves, whichever way it leaves.
class TWriteEvent
{
public:
    // A manual-reset event that starts unsignalled; if creating it fails the handle is null, and
    // the writer checks for that before any write.
    TWriteEvent() : FEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~TWriteEvent()
    {
        if (FEvent)
            CloseHandle(FEvent);
    }
    TWriteEvent(const TWriteEvent &) = delete;
    TWriteEvent &operator=(const TWriteEvent &) = delete;
    HANDLE Handle() const { return FEvent; }

private:
    HANDLE FEvent;
};

} // namespace

std::string SerialDevicePath(const std::string &APort)
{
    // A name starting with two backslashes is kept as given, so \\.\COM3 stays as it is, while
    // COM3 becomes \\.\COM3.
    return APort.rfind("\\\\", 0) == 0 ? APort : "\\\\.\\" + APort;
}

int SerialOpenErrorNumber(unsigned long AWindowsError)
{
    switch (AWindowsError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return EBUSY;
    default:
        return EIO;
    }
}

int SerialDeviceLookupError(const std::string &APath)
{
    const DWORD Failure = OpenFailure(APath);
    const int Error = Failure == 0 ? 0 : SerialOpenErrorNumber(Failure);
    // EBUSY means the port exists but is held, so it counts as found (0); ENOENT and EIO are
    // answered as they are.
    return Error == EBUSY ? 0 : Error;
}

bool SerialDeviceUsable(const std::string &APath)
{
    const DWORD Failure = OpenFailure(APath);
    return Failure == 0 || SerialOpenErrorNumber(Failure) == EBUSY;
}

// Handles travel as int: the system keeps them within 32 bits so that they can be handed between
// 32- and 64-bit processes.
int DuplicateSerialHandle(TSerialSystemHandle AHandle, int &AError)
{
    HANDLE Copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), AHandle, GetCurrentProcess(), &Copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        AError = ErrorNumberOf(GetLastError());
        return -1;
    }
    AError = 0;
    return HandleToLong(Copy);
}

void CloseSerialHandle(int AHandle)
{
    CloseHandle(LongToHandle(AHandle));
}

// The port is open for overlapped use (as the serial port class opens it), so each piece is
// waited for until the deadline, and a piece still pending then is cancelled.
int WriteSerialBefore(int AHandle, const char *AData, std::size_t ASize,
                      std::chrono::steady_clock::time_point ADeadline)
{
    using Clock = std::chrono::steady_clock;
    HANDLE Port = LongToHandle(AHandle);
    const TWriteEvent Event;
    if (Event.Handle() == nullptr)
        return ErrorNumberOf(GetLastError());
    std::size_t Done = 0;
    while (Done < ASize) {
        OVERLAPPED Overlapped{};
        Overlapped.hEvent = Event.Handle();
        // The event is manual-reset and stays signalled after the previous piece, so without this
        // reset the wait below would return at once.
        ResetEvent(Event.Handle());
        // Each piece is at most 1 MiB, which keeps its size within a DWORD: 3.5 MiB goes out as
        // pieces of 1, 1, 1 and 0.5 MiB.
        const DWORD Size = static_cast<DWORD>(std::min<std::size_t>(ASize - Done, 1 << 20));
        if (!WriteFile(Port, AData + Done, Size, nullptr, &Overlapped) && GetLastError() != ERROR_IO_PENDING)
            return ErrorNumberOf(GetLastError());
        // A deadline that has passed gives a negative Left, which the clamp turns into a wait of 0
        // ms, so a piece still pending is cancelled at once.
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(ADeadline - Clock::now()).count();
        const bool TimedOut =
            WaitForSingleObject(Event.Handle(), static_cast<DWORD>(std::clamp<long long>(Left, 0, 0x7FFFFFFF)))
            == WAIT_TIMEOUT;
        if (TimedOut)
            CancelIoEx(Port, &Overlapped);
        DWORD Written = 0;
        // Waiting here (TRUE) lets a cancelled write settle, so Written counts the bytes that went
        // out before the cancel, and Done includes them even on a timeout.
        const bool Completed = GetOverlappedResult(Port, &Overlapped, &Written, TRUE);
        Done += Written;
        // Having every byte out wins over the deadline: a piece that finished as the wait timed
        // out still answers 0.
        if (Done == ASize)
            break;
        if (TimedOut || (Completed && Clock::now() >= ADeadline))
            return ETIMEDOUT;
        if (!Completed)
            return ErrorNumberOf(GetLastError());
    }
    return 0;
}

#else

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

std::string SerialDevicePath(const std::string &APort)
{
    // ttyUSB0 becomes /dev/ttyUSB0, an absolute path is kept, and an empty name gives /dev/.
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

int DuplicateSerialHandle(TSerialSystemHandle AHandle, int &AError)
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
        // A write that answers 0, or fails with EAGAIN or EINTR, leads to waiting for room rather
        // than to a failure.
        if (Written < 0 && errno != EAGAIN && errno != EINTR)
            return errno;
        // Left is truncated to whole milliseconds, so less than 1 ms remaining already counts as a
        // timeout.
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(ADeadline - Clock::now()).count();
        if (Left <= 0)
            return ETIMEDOUT;
        pollfd Poll{AHandle, POLLOUT, 0};
        // When poll times out or is interrupted, the loop returns to the write; if the device is
        // still full it comes back here until Left reaches 0.
        if (::poll(&Poll, 1, static_cast<int>(Left)) < 0 && errno != EINTR)
            return errno;
    }
    return 0;
}

#endif
