#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "board/BoardFinding.h"
#include "board/EchoFollower.h"

class TBoardPort;
class TLineExchange;
class TRawRepl;
class TSerialLineParser;
class TSerialLock;
class TSimpleThread;
class TTransfer;
class TTransferEcho;

// One queued piece of sending: text written to the port as one entry, or a fast transfer.
struct TSendEntry {
    std::string Text;
    // A line the link types for itself, whose echo the terminal does not show.
    bool Hidden = false;
    // Ctrl-B taking the board back from the raw REPL to its normal prompt.
    bool LeavesRaw = false;
    std::shared_ptr<TTransfer> Transfer = nullptr;
    // The transfer in echo framing whose first line this is: what the board sends back from
    // here on is followed for it.
    std::shared_ptr<TTransfer> Starts = nullptr;
};

// One connection to the board: the port, the send queue drained by the "TSerial" worker at
// the board's pace, the output parser fed on reception and the input lock that paces sending.
class TSerialUnit
{
public:
    static constexpr int InputLockTimeout = 500;
    static constexpr int SendInterval = 10;
    // Programs and files larger than this are refused: the board has no room for them, and
    // the link would be busy with them for minutes.
    static constexpr std::size_t MaxTransferSize = 1024 * 1024;
    // The worker writes an entry in pieces of this size and leaves the rest once stopped.
    static constexpr std::size_t WritePiece = 256;
    // Ctrl-B, which takes the board from its raw REPL back to the normal prompt.
    static constexpr const char *LeaveRaw = "\x02";

    // How a unit tells its owner what happened. PortChanged comes from any thread; Received
    // comes on the port's home thread each time the board has said something.
    struct TListener {
        std::function<void(TSerialUnit *AUnit, bool AOpen)> PortChanged;
        std::function<void()> Received;
    };

    explicit TSerialUnit(TListener AListener = {});
    ~TSerialUnit();
    TSerialUnit(const TSerialUnit &) = delete;
    TSerialUnit &operator=(const TSerialUnit &) = delete;

    // Raises EComPort when the port cannot be opened.
    void Open();
    void Close();
    // As Close, for shutdown: the worker is stopped while the lock is still held.
    void Terminate();

    void Stop();
    // Written at once, past the queue and its pacing: Ctrl-C for a board that starts, which
    // must get it every few milliseconds, and the other keys of a stop. Any thread.
    void WriteNow(const std::string &AText);
    // See TBoardPort::HardReset; the queue is emptied first.
    bool HardReset();
    // See TBoardPort::RestartsWithoutMain.
    bool RestartsWithoutMain();
    void Write(const std::string &AText);
    void WriteLn(const std::string &AText);
    // A line the student typed in the terminal: as WriteLn, and when it goes to the prompt, an
    // error it causes is the terminal's alone (no "BoardError" for the windows).
    void TypeLn(const std::string &AText);
    // The line as it is, for the running program's input(); at the prompt, as a typed line.
    void Answer(const std::string &AText);
    // Answers the run's transfer, or none when the program was refused (too large, no port).
    std::shared_ptr<TTransfer> RunCode(const std::string &AText, bool ANeedStop);
    void SaveToFile(const std::string &AFilename, const std::string &AText, bool ANeedStop);
    void UploadFile(const std::string &AFilename, bool ANeedStop);
    void UploadFile(const std::string &AFilename, const std::string &AAs, bool ANeedStop);
    // Queues a fast transfer through the board's raw REPL, or its echo framing when the fast
    // transfer is off or the board's raw REPL did not answer on this connection.
    void Transfer(const std::shared_ptr<TTransfer> &ATransfer, bool ANeedStop);

    // Whether the board has answered since the port opened: its normal prompt, the raw REPL's
    // greeting or the banner of a start; and whether anything came at all.
    bool BoardAnswered() const { return FBoardAnswered; }
    bool BoardHeard() const { return FBoardHeard; }
    // Whether the board library's boot.py has said it is done, so that main.py comes next.
    bool BootScriptDone() const { return FBootScriptDone; }
    // Whether opening the port is told at once (the default); the front tells it itself once
    // the board has answered.
    void SetAnnounceOpen(bool AValue) { FAnnounceOpen = AValue; }
    // A sentence of the link's own for the terminal, shown after the board's text.
    void Notice(const std::string &AText);
    // Whether the board's last words were its normal prompt (or the continuation prompt), so
    // that a line typed now goes to its line editor.
    bool AtPrompt();

    // The board's display text, then any notices of the link itself.
    std::string GetText();
    // What the board's output told since the last call (see TSerialLineParser).
    std::vector<TBoardFinding> TakeFindings();
    // The exchange that sees the board's lines first (see TSerialLineParser::SetExchange).
    void SetExchange(TLineExchange *AExchange);
    // Whether the terminal shows the echo of the lines the link types for itself.
    void SetShowTransferEcho(bool AValue);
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
    void do_Attach();
    void on_FSimpleThread_Execute(TSimpleThread *ASender);
    void on_FComPort_AfterOpen();
    void on_FComPort_RxChar(int ACount);
    void on_FComPort_Error(int AError);
    bool do_Send();
    bool do_Write(const std::string &AText, unsigned AGeneration);
    void do_Transfer(const std::shared_ptr<TTransfer> &ATransfer, unsigned AGeneration);
    void do_LeaveRaw();
    void do_Show(const std::string &AText);
    void do_Stop();
    void do_Queue(const std::vector<std::string> &AEntries, bool ANeedStop, bool AHidden);
    void do_QueueEcho(const std::shared_ptr<TTransfer> &ATransfer, bool AFirst);
    bool do_PromptLine(const std::string &AText, std::string &AEntry);
    bool do_HiddenLineQueued();
    bool do_Fits(std::size_t ASize, const std::string &AMessage);
    void do_Notice(const std::string &AText);
    void do_PortLost();
    void do_DetachAndClose();

    std::recursive_mutex FCS;
    const TListener FListener;
    std::unique_ptr<TBoardPort> FComPort;
    std::vector<std::unique_ptr<TBoardPort>> FFormerPorts;
    std::deque<TSendEntry> FSendBuffer;
    // Counts the stops: an entry being written when it changes is left unfinished.
    std::atomic<unsigned> FStopGeneration{0};
    // An entry has left the queue and is being written.
    std::atomic<bool> FWriting{false};
    std::string FNotices;
    std::vector<std::string> FPortList;
    std::unique_ptr<TSerialLineParser> FSerialLineParser;
    std::unique_ptr<TSerialLock> FSerialLock;
    std::unique_ptr<TTransferEcho> FTransferEcho;
    std::atomic<bool> FShowTransferEcho{false};
    std::unique_ptr<TRawRepl> FRawRepl;
    // The board's raw REPL did not answer on this connection: echo framing from now on.
    std::atomic<bool> FRawUnavailable{false};
    // The last few characters the board sent.
    static constexpr std::size_t TailSize = 8;
    std::mutex FTailLock;
    std::string FTail;
    // The last characters received, long enough to hold any of the answers looked for.
    std::string FHeard;
    // The transfer in echo framing whose lines went out last.
    TEchoFollower FEchoFollower;
    std::atomic<bool> FBoardAnswered{false};
    std::atomic<bool> FBoardHeard{false};
    std::atomic<bool> FBootScriptDone{false};
    bool FAnnounceOpen = true;
    std::atomic<bool> FIsTerminated{false};
    std::atomic<bool> FWorkerEnded{false};
    std::unique_ptr<TSimpleThread> FSimpleThread;
};
