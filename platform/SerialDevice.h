#pragma once

#include <chrono>
#include <string>

// The device behind a serial port as the system names and opens it, for the errors Qt reports
// only by kind and for writes that must end within a time. Windows side to write: the port's
// name stands as it is ("COM3"), GetFileAttributesW and CreateFileW to tell a missing or held
// port, DuplicateHandle, and WriteFile with overlapped I/O waited for until the deadline.

// Where the system keeps the device of a port name.
std::string SerialDevicePath(const std::string &APort);
// The system's error number for a device that cannot be looked at (missing, not allowed),
// or 0 when it is there.
int SerialDeviceLookupError(const std::string &APath);
// Whether this user may open the device for reading and writing.
bool SerialDeviceUsable(const std::string &APath);
// A second handle of an open device (closed on exec), or below 0 with the error number in AError.
int DuplicateSerialHandle(long long AHandle, int &AError);
void CloseSerialHandle(int AHandle);
// Writes all of ASize bytes, waiting while the device takes no more, until ADeadline.
// Answers 0, ETIMEDOUT when the deadline passed first, or the system's error number.
int WriteSerialBefore(int AHandle, const char *AData, std::size_t ASize,
                      std::chrono::steady_clock::time_point ADeadline);
