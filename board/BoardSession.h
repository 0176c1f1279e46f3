#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "core/JsonData.h"

class TTransfer;

// Drives one command on the board link and hands on what the board printed for it. Programs,
// files, command words and a restart go as transfers, which tell their output, their error and
// their end; the library update ends as its updater tells, and a stop once the link finds the
// board back at its prompt and its Stop over, the link's text handed on meanwhile as shown.
class TBoardSession : public QObject
{
    Q_OBJECT

public:
    enum TResult { srRunning, srDone, srBoardError, srPortClosed, srTimeOut, srStopped };
    // Board output in UTF-8, complete lines ending in "\n".
    using TOutput = std::function<void(const std::string &AText)>;

    explicit TBoardSession(TOutput AOutput);
    ~TBoardSession() override;

    // Runs the program as the desktop's run command does.
    void RunCode(const std::string &ASource);
    // Writes the file to the board's flash.
    void SaveToFile(const std::string &AFilename, const std::string &AText);
    // Prints the board's file in the records that TBoardFile::Decode reads back.
    void ReadFile(const std::string &AFilename);
    // A command word ("/list", "/view NAME", "/run NAME", "/del NAME") or a line of Python, run
    // after interrupting whatever the board runs; a view hands on only the file's lines.
    void Command(const std::string &AText);
    // Restarts the board and ends once it has printed its banner and is at its prompt.
    void Reset();
    // Brings the board's library up to date through the library updater; the board must be
    // at its prompt.
    void Update();
    // Interrupts the board's program and ends once the board is back at its prompt.
    void Stop();

    // Has the link tell what the board said, and moves the command on; Wait() calls it.
    void Poll();
    TResult Result() const;
    // Runs the event loop until the command has ended or the time is up.
    TResult Wait(int ATimeOutMs);
    // Hands on what the board printed last without a line end (a question, a progress line), as
    // a line of its own; for an ending other than the prompt (a time-out, a stop).
    void FlushPartial();
    // After a time-out: interrupts the board's program, waits until the interruption has been
    // sent and hands on nothing more.
    void Abandon();
    // Makes a running Wait() stop the board's program and answer srStopped; safe to call from
    // any thread.
    void RequestStop();
    // The board's port is gone: the command ends as srPortClosed. The link tells it by itself;
    // a caller that closed the port for a device that went away tells it here.
    void PortLost();

    Q_INVOKABLE void rp_UpdateDone(TJsonData &AJsonData);

private:
    // smTransfer and smView follow a transfer, smUpdate the updater, smStop the link's text.
    enum TMode { smTransfer, smView, smUpdate, smStop };

    void on_Output(const std::string &AText);
    void do_Start(TMode AMode);
    void do_Transfer(TMode AMode, const std::shared_ptr<TTransfer> &ATransfer);
    void do_FollowTransfer();
    void do_TransferLine(const std::string &ALine);
    void do_Emit(const std::string &AText);
    static void do_Lines(std::string &AText, const std::function<void(const std::string &)> &ALine);
    bool do_QueueSent();
    bool do_AtPrompt() const;

    TOutput FOutput;
    TMode FMode = smTransfer;
    // The command's transfer, and what the board has printed for it and not yet handed on.
    std::shared_ptr<TTransfer> FTransfer;
    std::shared_ptr<std::string> FTransferText;
    // The link's text not yet handed on: the start of a line.
    std::string FPending;
    bool FEnded = false;
    bool FBoardError = false;
    bool FTransferFailed = false;
    bool FPortClosed = false;
    bool FUpdateDone = false;
    // Whatever was queued before a stop has left, so that what the board says now answers it.
    bool FQueueSent = false;
    // An abandoned command's output is no longer handed on.
    bool FSilent = false;
    std::atomic<bool> FStopRequested{false};
};
