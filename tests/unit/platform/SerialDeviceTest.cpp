/*
 * Tests the serial device helpers. SerialDevicePath turns a port name into a device path, and a
 * port no computer has must be reported missing. On Windows, SerialOpenErrorNumber must tell a
 * missing port (ENOENT) from a held one (EBUSY). Elsewhere a pseudo-terminal plays the port: FPort
 * is the non-blocking side the program writes and FBoard the side a board would read. The tests
 * write there through a duplicated handle and against a deadline.
 */
#include "platform/SerialDevice.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>
#endif

namespace {

using namespace std::chrono_literals;

struct TPathCase {
    const char *Name;
    const char *Port;
    const char *Path;
};

void PrintTo(const TPathCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class SerialPath : public ::testing::TestWithParam<TPathCase>
{};

TEST_P(SerialPath, IsWhereTheSystemKeepsThePort)
{
    EXPECT_EQ(SerialDevicePath(GetParam().Port), GetParam().Path);
}

#ifdef _WIN32
const TPathCase PathCases[] = {
    {"FirstPorts", "COM3", "\\\\.\\COM3"},
    {"PortsFromTen", "COM12", "\\\\.\\COM12"},
    {"DevicePathStays", "\\\\.\\COM4", "\\\\.\\COM4"},
};
// A number no port has on a computer that tests run on.
const char *const MissingPort = "COM97";
#else
// A bare name is placed under /dev/. A name that already is a full path stays unchanged.
const TPathCase PathCases[] = {
    {"DeviceName", "ttyUSB0", "/dev/ttyUSB0"},
    {"FullPathStays", "/tmp/vemto-board/port", "/tmp/vemto-board/port"},
};
const char *const MissingPort = "ttyVEMTO97";
#endif

INSTANTIATE_TEST_SUITE_P(Ports, SerialPath, ::testing::ValuesIn(PathCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(SerialDevice, AMissingPortIsReportedMissing)
{
    const std::string Path = SerialDevicePath(MissingPort);
    // SerialDeviceLookupError returns an errno value, which is ENOENT here because the path names
    // no device.
    EXPECT_EQ(SerialDeviceLookupError(Path), ENOENT);
    EXPECT_FALSE(SerialDeviceUsable(Path));
}

#ifdef _WIN32

// The system lets a second process open a port under Wine, so a port another program holds is
// shown by the errors the system gives for it.
struct TOpenCase {
    const char *Name;
    unsigned long Error;
    int Number;
};

void PrintTo(const TOpenCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class SerialOpenError : public ::testing::TestWithParam<TOpenCase>
{};

TEST_P(SerialOpenError, TellsAMissingPortFromAHeldOne)
{
    EXPECT_EQ(SerialOpenErrorNumber(GetParam().Error), GetParam().Number);
}

INSTANTIATE_TEST_SUITE_P(Errors, SerialOpenError,
                         ::testing::Values(TOpenCase{"FileNotFound", ERROR_FILE_NOT_FOUND, ENOENT},
                                           TOpenCase{"PathNotFound", ERROR_PATH_NOT_FOUND, ENOENT},
                                           TOpenCase{"HeldByAnotherProgram", ERROR_ACCESS_DENIED, EBUSY},
                                           TOpenCase{"SharingViolation", ERROR_SHARING_VIOLATION, EBUSY},
                                           TOpenCase{"DeviceFailed", ERROR_GEN_FAILURE, EIO}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

#else

// A pseudo-terminal stands in for a board's port: the side a program opens, non-blocking as
// the serial port class opens it, and the side the board would read.
class SerialPty : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // openpty puts the master in FBoard and the slave in FPort. Only FPort is made
        // non-blocking, so writes there can stop short, while reads on FBoard wait for data.
        ASSERT_EQ(::openpty(&FBoard, &FPort, nullptr, nullptr, nullptr), 0);
        ::fcntl(FPort, F_SETFL, ::fcntl(FPort, F_GETFL) | O_NONBLOCK);
    }

    void TearDown() override
    {
        ::close(FBoard);
        ::close(FPort);
    }

    std::string ReadBoard(std::size_t ASize)
    {
        std::string Text;
        char Buffer[256];
        // Reads until ASize bytes have come or read returns 0 or an error. Because the read waits
        // when there is no data, callers ask only for bytes they have written.
        while (Text.size() < ASize) {
            const ssize_t Count = ::read(FBoard, Buffer, sizeof(Buffer));
            if (Count <= 0)
                break;
            Text.append(Buffer, static_cast<std::size_t>(Count));
        }
        return Text;
    }

    int FBoard = -1;
    int FPort = -1;
};

TEST_F(SerialPty, ASecondHandleWritesWhatTheBoardReads)
{
    int Error = -1;
    // DuplicateSerialHandle reports through Error as well as through its result: success is a
    // handle of 0 or more with Error set to 0.
    const int Copy = DuplicateSerialHandle(FPort, Error);
    ASSERT_GE(Copy, 0);
    EXPECT_EQ(Error, 0);
    const std::string Program = "print(6*7)\r";
    // WriteSerialBefore returns 0 once every byte is written before the deadline, five seconds
    // ahead. The copy is closed before the board side is read.
    EXPECT_EQ(WriteSerialBefore(Copy, Program.data(), Program.size(), std::chrono::steady_clock::now() + 5s), 0);
    CloseSerialHandle(Copy);
    // Only the ten characters of "print(6*7)" are compared, leaving out the trailing \r, which the
    // pseudo-terminal's line settings may change.
    EXPECT_EQ(ReadBoard(Program.size()).substr(0, 10), "print(6*7)");
}

// Nobody reads the board's side, so the device soon takes no more.
TEST_F(SerialPty, AWriteTheDeviceDoesNotTakeEndsAtTheDeadline)
{
    const std::string Flood(1 << 20, 'x');
    // 1 << 20 bytes is more than the device takes while unread, so the write stops at the 200 ms
    // deadline and returns ETIMEDOUT instead of 0.
    EXPECT_EQ(WriteSerialBefore(FPort, Flood.data(), Flood.size(), std::chrono::steady_clock::now() + 200ms),
              ETIMEDOUT);
}

TEST(SerialDevice, AClosedHandleCannotBeCopied)
{
    int Error = 0;
    // -1 names no handle, so the result is negative and Error is set to EBADF.
    EXPECT_LT(DuplicateSerialHandle(-1, Error), 0);
    EXPECT_EQ(Error, EBADF);
}

#endif

} // namespace
