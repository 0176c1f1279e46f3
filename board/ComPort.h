#pragma once

#include "board/BoardPort.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The board's serial port with the line settings the board needs (115200 8N1, no handshake,
// DTR and RTS raised, NUL bytes dropped). Writes end within the write time-out.
class TComPort : public TBoardPort
{
public:
    static constexpr int BaudRate = 115200;
    static constexpr int BufferSize = 2048;
    static constexpr int WriteTimeoutConstant = 1000;
    static constexpr int WriteTimeoutPerByte = 100;
    // How long HardReset waits for the device's thread to have moved the lines.
    static constexpr int HardResetWaitMs = 1000;

    // The port's name is one such as ttyUSB0 (looked up under /dev) or a full device path.
    TComPort();
    ~TComPort() override;

    void Open() override;
    void Close() override;
    void WriteStr(const std::string &AStr) override;
    // Starts the board again through the bridge's reset line, as its EN button does. Answers
    // false when the port cannot move its modem lines (a pseudo-terminal, a bridge without them).
    bool HardReset() override;

private:
    struct TDevice;
    struct TPortFile;
    class TEventThread;

    std::unique_ptr<TEventThread> FEventThread;
    // Guards the device and the writer's file, which other threads take while writing.
    std::mutex FWriteMutex;
    std::shared_ptr<TDevice> FDevice;
    std::shared_ptr<TPortFile> FWriteFile;
};

// The serial port names of the system, sorted as text with case ignored; names keep their case.
void EnumerateSerialPorts(std::vector<std::string> &AList);
