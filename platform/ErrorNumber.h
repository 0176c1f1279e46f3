#pragma once

// The C library's error number (errno) for an error code of the system. On POSIX systems the
// two are the same; on Windows a Win32 or Winsock code becomes the error number of the same
// meaning, and EIO stands for every failure the C library has no name for.
int ErrorNumberOf(unsigned long ASystemError);
