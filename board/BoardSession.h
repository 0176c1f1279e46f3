#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/BoardCode.h"
#include "core/JsonData.h"

// Drives one command on the board link and decides when it has ended: hides the board's echo
// of the lines the link sent and its prompts, hands the board's own output on as it arrives
// and notes a traceback, a lost port or the board's restart.
class TTransfer;

class TBoardSession : public QObject
{
    Q_OBJECT

public:
    enum TResult { srRunning, srDone, srBoardError, srPortClosed, srTimeOut, srStopped };
    // Board output in UTF-8, complete lines ending in "\n".
    using TOutput = std::function<void(const std::string &AText)>;

    static constexpr const char *Traceback = "Traceback (most recent call last):";
    static constexpr const char *Prompt = ">>> ";

    explicit TBoardSession(TOutput AOutput);
    ~TBoardSession() override;

    // Queues the request on the link (Ctrl-C first when it asks for it) and starts watching
    // for its echo.
    void Send(const TBoardRequest &ARequest);
    // Runs the program as the desktop's run command does.
    void RunCode(const std::string &ASource);
    // Writes the file to the board's flash.
    void SaveToFile(const std::string &AFilename, const std::string &AText);
    // Prints the board's file in the records that TBoardFile::Decode reads back.
    void ReadFile(const std::string &AFilename);
    // A command word ("/list", "/view NAME", "/run NAME", "/del NAME") or one line, sent
    // after interrupting whatever the board runs; a view hands on only the file's lines.
    void Command(const std::string &AText);
    // Restarts the board and ends once it has printed its banner and prompt.
    void Reset();
    // Brings the board's library up to date through the library updater; the board must be
    // at its prompt.
    void Update();
    // Interrupts the board's program and ends once the board is back at its prompt.
    void Stop();

    // Has the link tell what the board said, and moves the command on; Wait() calls it.
    void Poll();
    // Moves the command on with display text of the link, as its Output tells it.
    void Receive(const std::string &AText);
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

    Q_INVOKABLE void rp_PortClosed(TJsonData &AJsonData);
    Q_INVOKABLE void rp_Refresh(TJsonData &AJsonData);
    Q_INVOKABLE void rp_UpdateDone(TJsonData &AJsonData);

private:
    // smUpdateByTransfer: the library updater saves through the fast transfer; the update is
    // over when it says so, not at a prompt.
    enum TMode { smEcho, smSave, smView, smUpdate, smUpdateByTransfer, smStop };

    void on_Output(const std::string &AText);
    void do_Start(TMode AMode, const std::vector<std::string> &AEntries);
    void do_Transfer(TMode AMode, const std::shared_ptr<TTransfer> &ATransfer);
    void do_FollowTransfer();
    void do_TransferLine(const std::string &ALine);
    void do_Line(const std::string &ALine);
    void do_Emit(const std::string &AText);
    bool do_IsEcho(const std::string &AText);
    void do_Tail();
    static std::string do_StripPrompts(const std::string &ALine, bool &AHadPrompt);

    TOutput FOutput;
    // The link's own echo is shown while the session reads it, and hidden again after.
    bool FShowedTransferEcho;
    TMode FMode = smEcho;
    // The lines the board will echo: where each text stands in the sending order, how many
    // there are and how many have been seen.
    std::unordered_map<std::string, std::vector<std::size_t>> FEchoIndex;
    std::size_t FEchoCount = 0;
    std::size_t FEchoesSeen = 0;
    std::string FPending;
    // FPending holds no prompt before this place.
    std::size_t FNoPromptBefore = 0;
    bool FNeedBanner = false;
    bool FBannerSeen = false;
    bool FBoardError = false;
    bool FPortClosed = false;
    bool FPromptSeen = false;
    bool FUpdateDone = false;
    bool FQueueSent = false;
    // An abandoned command's output is no longer handed on.
    bool FSilent = false;
    std::atomic<bool> FStopRequested{false};
    // The command's fast transfer, and what the board has printed for it and not yet handed on.
    std::shared_ptr<TTransfer> FTransfer;
    std::shared_ptr<std::string> FTransferText;
    bool FTransferFailed = false;
};
