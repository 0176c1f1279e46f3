/*
 * Turns a system error code into the C library's errno number. On Windows it searches a table that
 * pairs Win32 and Winsock codes with errno values. On other systems the codes already are errno
 * numbers and pass through.
 */
#include "platform/ErrorNumber.h"

#include <cerrno>

#ifdef _WIN32

#include <windows.h>
#include <winsock2.h>

#include <utility>

int ErrorNumberOf(unsigned long ASystemError)
{
    // Several codes share one number; both not-found path errors give ENOENT. ERROR_SUCCESS gives
    // 0, so no error stays no error.
    static constexpr std::pair<unsigned long, int> Known[] = {
        {ERROR_SUCCESS, 0},
        {ERROR_FILE_NOT_FOUND, ENOENT},
        {ERROR_PATH_NOT_FOUND, ENOENT},
        {ERROR_INVALID_NAME, ENOENT},
        {ERROR_BAD_NETPATH, ENOENT},
        {ERROR_ACCESS_DENIED, EACCES},
        {ERROR_SHARING_VIOLATION, EBUSY},
        {ERROR_BUSY, EBUSY},
        {ERROR_INVALID_HANDLE, EBADF},
        {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
        {ERROR_OUTOFMEMORY, ENOMEM},
        {ERROR_COMMITMENT_LIMIT, ENOMEM},
        {ERROR_INVALID_PARAMETER, EINVAL},
        {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
        {ERROR_ALREADY_EXISTS, EEXIST},
        {ERROR_BROKEN_PIPE, EPIPE},
        {ERROR_NO_DATA, EPIPE},
        {ERROR_OPERATION_ABORTED, EINTR},
        {ERROR_TIMEOUT, ETIMEDOUT},
        {ERROR_SEM_TIMEOUT, ETIMEDOUT},
        {ERROR_DEVICE_NOT_CONNECTED, ENODEV},
        {ERROR_BAD_UNIT, ENODEV},
        {WSAEINTR, EINTR},
        {WSAEBADF, EBADF},
        {WSAEACCES, EACCES},
        {WSAEINVAL, EINVAL},
        {WSAEWOULDBLOCK, EWOULDBLOCK},
        {WSAENOTSOCK, ENOTSOCK},
        {WSAEMSGSIZE, EMSGSIZE},
        {WSAEAFNOSUPPORT, EAFNOSUPPORT},
        {WSAEADDRINUSE, EADDRINUSE},
        {WSAEADDRNOTAVAIL, EADDRNOTAVAIL},
        {WSAENETDOWN, ENETDOWN},
        {WSAENETUNREACH, ENETUNREACH},
        {WSAECONNRESET, ECONNRESET},
        {WSAENOBUFS, ENOBUFS},
        {WSAETIMEDOUT, ETIMEDOUT},
        {WSAECONNREFUSED, ECONNREFUSED},
        {WSAEHOSTUNREACH, EHOSTUNREACH},
    };
    // A linear search is enough for a table this small.
    for (const auto &[Code, Number] : Known)
        if (Code == ASystemError)
            return Number;
    // Any code not listed gives EIO.
    return EIO;
}

#else

int ErrorNumberOf(unsigned long ASystemError)
{
    // Here the system code already is the errno value.
    return static_cast<int>(ASystemError);
}

#endif
