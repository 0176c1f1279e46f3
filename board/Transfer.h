#pragma once

#include "board/BoardFile.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// One program run or file written or read through the board's raw REPL, the fast transfer,
// together with the same request in echo framing for a board whose raw REPL does not answer.
// The link's worker sends it and the link's reception reports how it goes on the board.
class TTransfer
{
public:
    enum TState {
        tsQueued,  // waiting in the link's queue
        tsEcho,    // sent in echo framing instead; the link follows the board's echo (see EchoEnded)
        tsSending, // being sent through the raw REPL
        tsRunning, // the board runs it; its output is coming
        tsDone,    // the board has ended it and is back at its normal prompt
        tsFailed   // the board stopped answering while it was sent
    };
    using TOutput = std::function<void(const std::string &AText)>;

    // A program, run in the prompt's global names as the echo framing runs it.
    static std::shared_ptr<TTransfer> Run(const std::string &ASource);
    // Files, by name and contents, each written under a temporary name and renamed once
    // complete, byte for byte, one after the other in one visit; sent compressed where the
    // board can inflate (see UseInflater()).
    using TFiles = TBoardFile::TFiles;
    static std::shared_ptr<TTransfer> Save(const TFiles &AFiles);
    static std::shared_ptr<TTransfer> Save(const std::string &AFilename, const std::string &AData);
    // A command word's program (see TBoardCode::CommandWord), sent as the terminal types it in
    // echo framing; any other text runs as a program.
    static std::shared_ptr<TTransfer> Command(const std::string &AText);
    // Lines typed at the board's prompt as they stand, for the student to see: never through
    // the raw REPL, and their echo is shown.
    static std::shared_ptr<TTransfer> Typed(const std::vector<std::string> &ALines);
    // Restarts the board from its prompt: its output is what the board prints as it starts
    // again (its banner, what boot.py and main.py print), and it ends at the board's prompt.
    static std::shared_ptr<TTransfer> Restart();
    // A program that prints a file of the board encoded for the wire (see TBoardFile).
    static std::shared_ptr<TTransfer> Read(const std::string &AFilename, bool AAsText);
    // A question to the board and the files its answer calls for, saved in the same visit to
    // the raw REPL: AAnswer gets what the question printed, which is the link's own, and names
    // the files. Without the raw REPL the question runs as a program in echo framing, whose
    // output reaches the output parser; the caller then saves the files itself.
    using TAnswer = std::function<TFiles(const std::string &AOutput)>;
    static std::shared_ptr<TTransfer> Ask(const std::string &AQuestion, TAnswer AAnswer);

    TTransfer(std::vector<std::string> APrograms, std::vector<std::string> AEchoEntries);

    // The programs, run one after the other in one visit to the raw REPL; a program with an
    // error ends the visit.
    const std::vector<std::string> &Programs() const { return FPrograms; }
    // The same request as entries of the echo framing.
    const std::vector<std::string> &EchoEntries() const { return FEchoEntries; }
    // Whether the programs can be made shorter once the board's inflater is known.
    bool WantsInflater() const { return !FSaved.empty() || FAnswer; }
    // The question's program, asked before the programs; none for other transfers.
    const std::string &Question() const { return FQuestion; }
    // Worker, once the question has been answered: the programs save the files it calls for.
    void Answer(const std::string &AOutput);
    // Whether the last program may read what the user types: a program run, not a save or a
    // read, whose programs would take typed text for program text.
    bool TakesInput() const { return FTakesInput; }
    // Whether the lines go only as typed at the prompt, never through the raw REPL, and whether
    // their echo is shown as the student's own.
    bool IsTyped() const { return FTyped; }
    bool EchoShown() const { return FEchoShown; }
    // Worker, before the programs are sent: builds them for the board's inflater.
    void UseInflater(TBoardFile::TInflater AInflater);
    // Whether the programs were built for an inflater, so that their error may be the
    // inflater's own.
    bool Compressed() const;
    // Worker, after the board failed to run the compressed programs: builds them uncompressed
    // and forgets the error, to be sent again.
    void SendUncompressed();

    TState State() const;
    void SetState(TState AState);
    // Whether the board is back at its prompt after a transfer sent in echo framing (tsEcho,
    // which stays its state): the link saw the echo of its last line and a prompt after it.
    bool EchoEnded() const;
    void SetEchoEnded();
    // Whether the board has ended the transfer, sent either way, and is back at its prompt.
    bool Ended() const;
    // Why a failed transfer failed.
    std::string Reason() const;
    void Fail(const std::string &AReason);

    // What the board printed for the programs, as it arrives, sent either way; set before the
    // transfer is queued.
    void SetOnOutput(TOutput AOnOutput);
    void Output(const std::string &AText);
    // What the board printed as a program's error (a traceback), all programs together.
    std::string ErrorText() const;
    void AddError(const std::string &AText);

private:
    std::vector<std::string> FPrograms;
    const std::vector<std::string> FEchoEntries;
    // The files a save writes, for building its programs again compressed.
    TFiles FSaved;
    bool FCompressed = false;
    bool FTakesInput = false;
    bool FTyped = false;
    bool FEchoShown = false;
    std::string FQuestion;
    TAnswer FAnswer;
    mutable std::mutex FLock;
    TState FState = tsQueued;
    bool FEchoEnded = false;
    std::string FReason;
    std::string FErrorText;
    TOutput FOnOutput;
};
