#pragma once

#include <chrono>
#include <string>

// The device behind a serial port as the system names and opens it, for the errors Qt reports
// only by kind and for writes that must end within a time. Error numbers are the C library's
// (ENOENT, EBUSY, ETIMEDOUT, ...) on every system.

// The system's handle of an open port as the serial port class gives it.
#ifdef _WIN32
using TSerialSystemHandle = void *;
#else
using TSerialSystemHandle = long long;
#endif

// Where the system keeps the device of a port name: "/dev/ttyUSB0" for "ttyUSB0"; on Windows the
// device path "\\.\COM3" for "COM3", which also reaches ports from COM10 on.
std::string SerialDevicePath(const std::string &APort);
// The error number for a device that cannot be looked at (missing, not allowed), or 0 when it
// is there. A Windows port another program holds is there.
int SerialDeviceLookupError(const std::string &APath);
// Whether this user may open the device for reading and writing; on Windows, whether only
// another program's hold could keep it from being opened.
bool SerialDeviceUsable(const std::string &APath);
// A second handle of an open device (closed on exec), or below 0 with the error number in AError.
int DuplicateSerialHandle(TSerialSystemHandle AHandle, int &AError);
void CloseSerialHandle(int AHandle);
// Writes all of ASize bytes, waiting while the device takes no more, until ADeadline.
// Answers 0, ETIMEDOUT when the deadline passed first, or the error number.
int WriteSerialBefore(int AHandle, const char *AData, std::size_t ASize,
                      std::chrono::steady_clock::time_point ADeadline);

#ifdef _WIN32
// The error number of a port the system would not open (CreateFileW's error): a missing port
// (ENOENT) apart from one another program holds (EBUSY), and EIO for any other failure.
int SerialOpenErrorNumber(unsigned long AWindowsError);
#endif
