#include "platform/StandardStreams.h"

#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <fcntl.h>
#include <io.h>

// Handles travel as int: the system keeps them within 32 bits so that they can be handed between
// 32- and 64-bit processes.
namespace {

HANDLE SystemHandle(int AHandle)
{
    return LongToHandle(AHandle);
}

} // namespace

int StandardInputHandle()
{
    return HandleToLong(GetStdHandle(STD_INPUT_HANDLE));
}

int StandardErrorHandle()
{
    return HandleToLong(GetStdHandle(STD_ERROR_HANDLE));
}

void WriteAll(int AHandle, std::string_view AText)
{
    std::size_t Written = 0;
    while (Written < AText.size()) {
        DWORD Count = 0;
        const DWORD Size = static_cast<DWORD>(std::min<std::size_t>(AText.size() - Written, 1 << 20));
        if (!WriteFile(SystemHandle(AHandle), AText.data() + Written, Size, &Count, nullptr) || Count == 0)
            return;
        Written += Count;
    }
}

long ReadSome(int AHandle, char *ABuffer, std::size_t ASize)
{
    DWORD Count = 0;
    const DWORD Size = static_cast<DWORD>(std::min<std::size_t>(ASize, 1 << 20));
    if (ReadFile(SystemHandle(AHandle), ABuffer, Size, &Count, nullptr))
        return static_cast<long>(Count);
    // The writer of a pipe has closed its end: that is the end of the input.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

// Both the system's standard error handle and the C library's descriptor 2, which the library
// took at start, go to the null device.
int SilenceStandardError()
{
    HANDLE Current = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE Copy = nullptr;
    if (Current == nullptr || Current == INVALID_HANDLE_VALUE
        || !DuplicateHandle(GetCurrentProcess(), Current, GetCurrentProcess(), &Copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return StandardErrorHandle();
    const int Null = _open("NUL", _O_WRONLY | _O_BINARY);
    if (Null < 0) {
        CloseHandle(Copy);
        return StandardErrorHandle();
    }
    _dup2(Null, 2);
    _close(Null);
    SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(2)));
    return HandleToLong(Copy);
}

#else

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

int StandardInputHandle()
{
    return STDIN_FILENO;
}

int StandardErrorHandle()
{
    return STDERR_FILENO;
}

void WriteAll(int AHandle, std::string_view AText)
{
    std::size_t Written = 0;
    while (Written < AText.size()) {
        const ssize_t Result = ::write(AHandle, AText.data() + Written, AText.size() - Written);
        if (Result < 0 && errno == EINTR)
            continue;
        if (Result <= 0)
            return;
        Written += static_cast<std::size_t>(Result);
    }
}

long ReadSome(int AHandle, char *ABuffer, std::size_t ASize)
{
    return static_cast<long>(::read(AHandle, ABuffer, ASize));
}

int SilenceStandardError()
{
    const int Copy = ::dup(STDERR_FILENO);
    const int Null = ::open("/dev/null", O_WRONLY);
    if (Copy < 0 || Null < 0)
        return STDERR_FILENO;
    ::dup2(Null, STDERR_FILENO);
    ::close(Null);
    return Copy;
}

#endif
