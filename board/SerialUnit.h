#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TComPort;
class TSerialLineParser;
class TSerialLock;
class TSimpleThread;

// One connection to the board: the port, the send queue drained by the "TSerial" worker at
// the board's pace, the output parser fed on reception and the input lock that paces sending.
class TSerialUnit
{
public:
    static constexpr int InputLockTimeout = 500;
    static constexpr int SendInterval = 10;

    TSerialUnit();
    ~TSerialUnit();
    TSerialUnit(const TSerialUnit &) = delete;
    TSerialUnit &operator=(const TSerialUnit &) = delete;

    // Raises EComPort when the port cannot be opened.
    void Open();
    void Close();
    // As Close, for shutdown: the worker is stopped while the lock is still held.
    void Terminate();

    void Stop();
    void Write(const std::string &AText);
    void WriteLn(const std::string &AText);
    void RunCode(const std::string &AText, bool ANeedStop);
    void SaveToFile(const std::string &AFilename, const std::string &AText, bool ANeedStop);
    void UploadFile(const std::string &AFilename, bool ANeedStop);
    void UploadFile(const std::string &AFilename, const std::string &AAs, bool ANeedStop);

    std::string GetText();
    const std::vector<std::string> &GetPortList();

    bool IsTerminated() const { return FIsTerminated; }
    // True once the worker has left its loop; the unit may then be freed.
    bool WorkerEnded() const { return FWorkerEnded; }
    bool Connected();
    std::string Port();
    // Reopens under the new name when the port is open and the name differs.
    void SetPort(const std::string &AValue);
    const std::vector<std::string> &PortList() { return GetPortList(); }
    // The entries waiting to be sent, oldest first.
    std::vector<std::string> SendBuffer();
    // Whether everything queued has been written, without copying the queue.
    bool SendBufferEmpty();

private:
    void on_FSimpleThread_Execute(TSimpleThread *ASender);
    void on_FComPort_AfterOpen();
    void on_FComPort_RxChar(int ACount);
    void do_Send();
    void do_Queue(const std::vector<std::string> &AEntries, bool ANeedStop);
    void do_DetachAndClose();

    std::recursive_mutex FCS;
    std::unique_ptr<TComPort> FComPort;
    std::deque<std::string> FSendBuffer;
    std::vector<std::string> FPortList;
    std::unique_ptr<TSerialLineParser> FSerialLineParser;
    std::unique_ptr<TSerialLock> FSerialLock;
    std::atomic<bool> FIsTerminated{false};
    std::atomic<bool> FWorkerEnded{false};
    std::unique_ptr<TSimpleThread> FSimpleThread;
};
