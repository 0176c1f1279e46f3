#pragma once

#include "board/BoardFinding.h"
#include "board/PortFailure.h"
#include "board/StopEscalation.h"
#include "board/Transfer.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

class QTimer;
class TLineExchange;
class TSerialUnit;

// The front of the board link and its one entry for the whole program: holds at most one
// connection, replaces it on every connect and forwards the board operations to it. It tells
// what happens by its signals (and the hub's messages for the pages); windows, the terminal and
// the command-line tool subscribe, and nothing below it knows them. Used from the GUI thread.
class TSerial : public QObject
{
    Q_OBJECT

public:
    TSerial();
    ~TSerial() override;
    TSerial(const TSerial &) = delete;
    TSerial &operator=(const TSerial &) = delete;

    static TSerial &Obj();

    // How long a board may take to answer at its prompt once the port is open.
    static constexpr int AnswerTimeOut = 2000;
    // How often a board that speaks but shows no prompt (it is starting, its main.py runs) is
    // sent Ctrl-C again while connecting: one sent before its program started is lost.
    static constexpr int InterruptRepeatMs = 100;
    // How long a board that has started speaking is left to run its boot.py before Ctrl-C goes
    // out, unless the board library's boot.py says sooner that it is done.
    static constexpr int BootScriptMs = 300;
    // LastError() of a port that opened but where no board answered.
    static constexpr const char *NoAnswer = PortNoAnswer;
    // How often the link takes the board's text while a connection exists: the text of an
    // unfinished line shows once the board has been quiet, and a run's end is seen.
    static constexpr int DrainInterval = 20;
    // LastError() of a search that came to the virtual board.
    static constexpr const char *NotSearched = "the virtual board is connected only when chosen";
    // How long connecting waits for the board's answer; 0 takes an open port for a board (for
    // tests whose port is no board). Process-wide.
    static void SetAnswerWait(int AMs);
    static int AnswerWait();

    // AText is a port name or a command such as "/connect COM7" (the text after the first blank).
    // The port is opened and the board is asked (Ctrl-C, then Ctrl-B for a board left in its
    // raw REPL); connected means the board answered at its prompt or started, within
    // AnswerWait() or a little longer once it has said anything. A port where no board answers
    // is closed again. A failed connect is broadcast as "ConnectFailed" with the port and the
    // reason for the student, unless ATellFailure is false. A connect that tells nothing is a
    // search for a board or a replug, and leaves the virtual board alone: that board is there
    // only for the student who chooses it (LastError() is then NotSearched).
    void Connect(const std::string &AText, bool ATellFailure = true);
    // Reconnects to the current unit's port.
    void Open();
    // Tells the hub, and so the terminal and the pages, that connecting to APort failed.
    static void ReportConnectFailed(const std::string &APort, const std::string &AReason);
    void Close();
    // Shutdown: stops the current unit's worker at once.
    void Terminate();

    std::string Port();
    void SetPort(const std::string &AValue);
    std::vector<std::string> PortList();
    // Takes what the board said since the last time and tells it: its findings acted on and
    // told, then its text as Output. The link does it by itself as the board speaks and every
    // DrainInterval; a window calls it to show its own lines after the board's.
    void Drain();
    bool Connected();
    // Why the last Connect or Open failed, such as "Unable to open com port (Error: 16):
    // Device or resource busy"; empty after a successful one.
    const std::string &LastError() const { return FLastError; }

    // Whether the terminal shows the echo of the lines the link types for itself (program
    // framing, file writes, the library exchange, the clean-up after a stop); hidden unless
    // asked for. Lasts across connections.
    void SetShowTransferEcho(bool AValue);
    bool ShowTransferEcho() const { return FShowTransferEcho; }
    // The exchange that sees every board line before it is shown (the library updater's line
    // exchange), or none. Lasts across connections.
    void SetExchange(TLineExchange *AExchange);

    // A sentence of the link's own for the terminal (when connected).
    void Notice(const std::string &AText);
    // Interrupts whatever the board runs, before new work is sent to it.
    void Interrupt();
    // The student's Stop: interrupts whatever the board runs, and when its prompt does not come
    // back, goes on by itself in the steps of TStopEscalation, each told to the terminal and,
    // as "StopStep" with the step's name and words ("Msg"), to the hub. New work sent to the
    // board (a program, a file, a typed line, an answer, Interrupt) ends the escalation.
    void Stop();
    // Whether the student's Stop is still going on by itself: it ends once the board is back at
    // its prompt (its last step told), gives up, or new work is sent.
    bool Stopping() const;
    void Write(const std::string &AText);
    void WriteLn(const std::string &AText);
    // A line the student typed in the terminal (see TSerialUnit::TypeLn).
    void TypeLn(const std::string &AText);
    // An answer for the program that runs (its input()): the line goes as it is, never read
    // as a command word; with no program running it is typed at the prompt, escaped as a
    // line typed in the terminal is.
    void Answer(const std::string &AText);
    void RunCode(const std::string &AText, bool ANeedStop);
    void SaveToFile(const std::string &AFilename, const std::string &AText, bool ANeedStop);
    // A program run or a file written or read through the board's raw REPL (see TSerialUnit).
    void Transfer(const std::shared_ptr<TTransfer> &ATransfer, bool ANeedStop);
    void UploadFile(const std::string &AFilename, bool ANeedStop);
    void UploadFile(const std::string &AFilename, const std::string &AAs, bool ANeedStop);

    // The current unit, or none; for tests and diagnostics.
    TSerialUnit *Unit() const { return FSerialUnit.get(); }

signals:
    // The board's text for the terminal, in order, with the link's own notices among it.
    void Output(const std::string &AText);
    // A message of the board for the windows and pages (its events, its error, a call of a page
    // function, a file saved), as broadcast on the hub.
    void BoardMessage(const std::string &AMessage);
    // The board's banner: its type and MicroPython version.
    void BannerSeen(const std::string &AType, const std::string &AVersion);
    void PortOpened();
    void PortClosed();
    // A program sent by RunCode or as a run transfer has begun on the board, has ended there and
    // the board is back at its prompt, or did not get there (the board stopped answering).
    void RunStarted();
    void RunEnded();
    void RunFailed(const std::string &AReason);

private:
    TSerialUnit &do_Unit();
    std::unique_ptr<TSerialUnit> do_NewUnit();
    void do_PortChanged(TSerialUnit *AUnit, bool AOpen);
    void do_DrainSoon();
    void do_Act(const TBoardFinding &AFinding);
    void do_WatchRun(const std::shared_ptr<TTransfer> &ATransfer);
    void do_FollowRun();
    void do_Open(const std::string &APort, bool ATellFailure);
    bool do_AwaitAnswer(TSerialUnit *AUnit);
    void do_StopTick();
    void do_TellStop(const char *AStep);
    void do_Retire(std::unique_ptr<TSerialUnit> AUnit);
    void do_FreeEndedUnits();

    std::unique_ptr<TSerialUnit> FSerialUnit;
    std::vector<std::unique_ptr<TSerialUnit>> FRetired;
    std::string FLastError;
    // A connect is waiting for the board's answer: the unit is not yet connected for callers.
    bool FProbing = false;
    bool FConnecting = false;
    bool FShowTransferEcho = false;
    TLineExchange *FExchange = nullptr;
    TStopEscalation FStopEscalation;
    std::unique_ptr<QTimer> FStopTimer;
    std::unique_ptr<QTimer> FDrainTimer;
    bool FDrainPosted = false;
    bool FDraining = false;
    // The program run last and the last of its states told.
    std::shared_ptr<TTransfer> FRun;
    TTransfer::TState FRunState = TTransfer::tsQueued;
};
