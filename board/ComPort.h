#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

class QObject;

// A failure of the serial port: the operation's code and, where one exists, the platform's
// error number (an errno value).
class EComPort : public std::runtime_error
{
public:
    static constexpr int NoPlatformError = -1;

    explicit EComPort(int ACode, int APlatformError = NoPlatformError);

    int Code() const { return FCode; }
    int PlatformError() const { return FPlatformError; }
    // The platform's own words for the error number; empty when there is none.
    std::string Reason() const;

    static std::string CodeText(int ACode);

private:
    int FCode;
    int FPlatformError;
};

// The board's serial port with the line settings the board needs (115200 8N1, no handshake,
// DTR and RTS raised, NUL bytes dropped). Received text is handed to the thread that created
// the port, in arrival order; writes come from any thread and end within the write time-out.
// The port named "virtual" is the virtual board inside the program (opened on the GUI thread).
class TComPort
{
public:
    static constexpr int BaudRate = 115200;
    static constexpr int BufferSize = 2048;
    static constexpr int WriteTimeoutConstant = 1000;
    static constexpr int WriteTimeoutPerByte = 100;
    // At most this many received bytes are handed to OnRxChar per turn of the home thread's
    // event loop, so that during a flood the window's other work (messages, painting) has its
    // turns; the rest follows on the next turns.
    static constexpr int DeliverySlice = 64 * 1024;
    // How long HardReset waits for the device's thread to have moved the lines.
    static constexpr int HardResetWaitMs = 1000;

    TComPort();
    ~TComPort();
    TComPort(const TComPort &) = delete;
    TComPort &operator=(const TComPort &) = delete;

    // A name such as ttyUSB0 (looked up under /dev) or a full device path.
    const std::string &Port() const { return FPort; }
    void SetPort(const std::string &APort) { FPort = APort; }
    bool Connected() const { return FConnected; }

    void Open();
    void Close();
    // Sends the UTF-8 bytes of AStr; raises EComPort 24 when closed and 2 when the write fails
    // or does not finish within the write time-out.
    void WriteStr(const std::string &AStr);
    // Takes up to ACount received bytes (more when needed to finish a character) and answers
    // them as UTF-8; a byte that is not part of a valid UTF-8 character becomes the Latin-1
    // character of its value.
    int ReadStr(std::string &AStr, int ACount);
    int InputCount();
    // Starts the board again through the bridge's reset line, as its EN button does; the
    // virtual board starts again without running main.py. Answers false when the port cannot
    // move its modem lines (a pseudo-terminal, a bridge without them).
    bool HardReset();
    // Reports a failure met outside reception, such as a write to a device that is gone, the
    // way a failed reception is reported: OnError on the port's home thread. Any thread.
    void ReportError(int AError);

    std::function<void(TComPort *ASender, int ACount)> OnRxChar;
    std::function<void(TComPort *ASender)> OnAfterOpen;
    std::function<void(TComPort *ASender)> OnAfterClose;
    // AErrors is the platform error number of a failed reception.
    std::function<void(TComPort *ASender, int AErrors)> OnError;

private:
    struct TShared;
    struct TPortFile;
    class TEventThread;

    static void do_HandOver(TComPort *AOwner, QObject *AReceiver, const std::shared_ptr<TShared> &AShared,
                            const std::string &ABytes);
    void do_OpenVirtual();
    void do_Taken(std::size_t ACount);
    void do_Deliver(const std::shared_ptr<TShared> &AShared);
    void do_DeliverRest(const std::shared_ptr<TShared> &AShared, int ACount);
    void do_Error(const std::shared_ptr<TShared> &AShared, int AError);

    std::string FPort = "COM1";
    std::atomic<bool> FConnected{false};
    std::atomic<bool> FVirtual{false};
    std::unique_ptr<QObject> FReceiver;
    std::unique_ptr<TEventThread> FEventThread;
    // Guards the session and the writer's file, which other threads take while writing.
    std::mutex FWriteMutex;
    std::shared_ptr<TShared> FShared;
    std::shared_ptr<TPortFile> FWriteFile;
};

// The serial port names of the system, sorted as text with case ignored; names keep their case.
void EnumerateSerialPorts(std::vector<std::string> &AList);
