#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

class QObject;

// A failure of the board's port: the operation's code and, where one exists, the platform's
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

// The port the link reaches the board through: a serial device of the system (TComPort) or a
// board that lives inside the program. What the board sends is handed to the thread that
// created the port, in arrival order and as whole UTF-8 characters; writes come from any thread.
class TBoardPort
{
public:
    // At most this many received bytes are handed to OnRxChar per turn of the home thread's
    // event loop, so that during a flood the window's other work (messages, painting) has its
    // turns; the rest follows on the next turns.
    static constexpr int DeliverySlice = 64 * 1024;

    TBoardPort();
    virtual ~TBoardPort();
    TBoardPort(const TBoardPort &) = delete;
    TBoardPort &operator=(const TBoardPort &) = delete;

    const std::string &Port() const { return FPort; }
    void SetPort(const std::string &APort) { FPort = APort; }
    bool Connected() const { return FConnected; }

    // Raises EComPort when the port cannot be opened.
    virtual void Open() = 0;
    virtual void Close() = 0;
    // Sends the UTF-8 bytes of AStr; raises EComPort 24 when closed and 2 when the write fails
    // or does not finish in time.
    virtual void WriteStr(const std::string &AStr) = 0;
    // Starts the board again, as its EN button does. Answers false when the port cannot.
    virtual bool HardReset() = 0;
    // Whether the board starts again without running main.py by itself, so that it needs no
    // Ctrl-C while it starts.
    virtual bool RestartsWithoutMain() const { return false; }

    // Takes up to ACount received bytes (more when needed to finish a character) and answers
    // them as UTF-8; a byte that is not part of a valid UTF-8 character becomes the Latin-1
    // character of its value.
    int ReadStr(std::string &AStr, int ACount);
    int InputCount();
    // Reports a failure met outside reception, such as a write to a device that is gone, the
    // way a failed reception is reported: OnError on the port's home thread. Any thread.
    void ReportError(int AError);

    std::function<void(TBoardPort *ASender, int ACount)> OnRxChar;
    std::function<void(TBoardPort *ASender)> OnAfterOpen;
    std::function<void(TBoardPort *ASender)> OnAfterClose;
    // AErrors is the platform error number of a failed reception.
    std::function<void(TBoardPort *ASender, int AErrors)> OnError;

protected:
    // What the board sent and the home thread has not yet taken, for one open session.
    struct TReception;

    // The open session begins: reception is handed over from now on, and the port is connected.
    std::shared_ptr<TReception> do_BeginSession();
    void do_Opened();
    // The session ends (before the device is closed); answers it, for the device to let go of.
    std::shared_ptr<TReception> do_EndSession();
    void do_Closed();
    // Any thread: bytes the board sent, already whole characters without NUL bytes.
    void do_Received(const std::shared_ptr<TReception> &ASession, const std::string &ABytes);
    // Any thread: the device failed; OnError follows on the home thread.
    void do_Failed(const std::shared_ptr<TReception> &ASession, int AError);
    // Tells the device that the home thread took ACount bytes (a board inside the program
    // prints more once its output was read, as a UART's buffer that empties).
    virtual void do_Taken(std::size_t) {}

private:
    void do_Deliver(const std::shared_ptr<TReception> &ASession);
    void do_DeliverRest(const std::shared_ptr<TReception> &ASession, int ACount);
    void do_Error(const std::shared_ptr<TReception> &ASession, int AError);

    std::string FPort;
    std::atomic<bool> FConnected{false};
    std::unique_ptr<QObject> FReceiver;
    // Guards the session, which other threads take while receiving and writing.
    std::mutex FSessionMutex;
    std::shared_ptr<TReception> FSession;
};

// The length of AText up to a character that its end cuts short, or the whole length.
std::size_t WholeCharactersLength(const std::string &AText);
