#include "platform/SerialDevice.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

// The simulated board reached through a COM port: scripts/test_windows.sh puts the board behind a
// pseudo-terminal and names that device as Wine's COM port VEMTO_BOARD_PORT ("COM5").
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string BoardPort()
{
    const char *Port = std::getenv("VEMTO_BOARD_PORT");
    return Port == nullptr ? std::string() : std::string(Port);
}

std::wstring Wide(const std::string &AText)
{
    return std::wstring(AText.begin(), AText.end());
}

// The port opened as the serial port class opens it: for reading and writing, by this program
// alone, overlapped, at 115200 baud with 8 data bits, no parity and one stop bit, and reads that
// answer at once with what has come.
class BoardPortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(BoardPort().empty()) << "VEMTO_BOARD_PORT names no port";
        FPort = CreateFileW(Wide(SerialDevicePath(BoardPort())).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        ASSERT_NE(FPort, INVALID_HANDLE_VALUE) << "CreateFileW: " << GetLastError();
        DCB Settings{};
        Settings.DCBlength = sizeof(Settings);
        ASSERT_TRUE(GetCommState(FPort, &Settings));
        Settings.BaudRate = 115200;
        Settings.ByteSize = 8;
        Settings.Parity = NOPARITY;
        Settings.StopBits = ONESTOPBIT;
        Settings.fBinary = TRUE;
        ASSERT_TRUE(SetCommState(FPort, &Settings));
        COMMTIMEOUTS TimeOuts{MAXDWORD, 0, 0, 0, 0};
        ASSERT_TRUE(SetCommTimeouts(FPort, &TimeOuts));
    }

    void TearDown() override
    {
        if (FPort != INVALID_HANDLE_VALUE)
            CloseHandle(FPort);
    }

    // What the board says until it has said AText, or until a deadline.
    std::string ReadUntil(const std::string &AText)
    {
        std::string Text;
        HANDLE Event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        const auto Deadline = Clock::now() + 60s;
        while (Text.find(AText) == std::string::npos && Clock::now() < Deadline) {
            char Buffer[256];
            OVERLAPPED Overlapped{};
            Overlapped.hEvent = Event;
            DWORD Count = 0;
            if (!ReadFile(FPort, Buffer, sizeof(Buffer), nullptr, &Overlapped) && GetLastError() != ERROR_IO_PENDING)
                break;
            if (!GetOverlappedResult(FPort, &Overlapped, &Count, TRUE))
                break;
            Text.append(Buffer, Count);
            if (Count == 0)
                Sleep(10);
        }
        CloseHandle(Event);
        return Text;
    }

    HANDLE FPort = INVALID_HANDLE_VALUE;
};

// The port is written through a second handle with a deadline, as the link writes.
TEST_F(BoardPortTest, AProgramGoesOutAndTheBoardsAnswerComesBack)
{
    const std::string Path = SerialDevicePath(BoardPort());
    EXPECT_EQ(SerialDeviceLookupError(Path), 0);
    EXPECT_TRUE(SerialDeviceUsable(Path));
    int Error = -1;
    const int Writer = DuplicateSerialHandle(FPort, Error);
    ASSERT_GE(Writer, 0) << Error;
    const std::string Interrupt = "\x03";
    ASSERT_EQ(WriteSerialBefore(Writer, Interrupt.data(), Interrupt.size(), Clock::now() + 5s), 0);
    ReadUntil(">>> ");
    const std::string Program = "print(6*7)\r";
    ASSERT_EQ(WriteSerialBefore(Writer, Program.data(), Program.size(), Clock::now() + 5s), 0);
    CloseSerialHandle(Writer);
    const std::string Answer = ReadUntil("\r\n42\r\n");
    EXPECT_NE(Answer.find("print(6*7)\r\n42\r\n"), std::string::npos) << Answer;
}

TEST(BoardPort, APortWithoutADeviceIsReportedMissing)
{
    const std::string Path = SerialDevicePath("COM6");
    EXPECT_EQ(SerialDeviceLookupError(Path), ENOENT);
    EXPECT_FALSE(SerialDeviceUsable(Path));
}

} // namespace
