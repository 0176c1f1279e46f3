/*
 * Builds each TTransfer through a factory that pairs raw-REPL programs with echo-framing entries
 * for the same request. The link's worker and its reception share the object, so the state, the
 * echo's end, the reason, the error text and the output callback sit behind FLock. A save keeps
 * its files in FSaved so that UseInflater and SendUncompressed can rebuild its programs. Once
 * tsDone or tsFailed, the state no longer changes.
 */
#include "board/Transfer.h"

#include "board/BoardCode.h"
#include "board/BoardFile.h"
#include "board/CodePreparation.h"

#include <algorithm>
#include <iterator>

namespace {

// The program as the echo framing prepares it, line for line, so that it runs the same in both
// modes and its comments cost no time on the wire.
std::string Prepared(const std::string &ASource)
{
    std::string Text;
    for (const std::string &Line : TCodePreparation::Lines(ASource))
        Text += Line + "\n";
    return TBoardCode::FillPlaceholders(Text);
}

} // namespace

// A program that may ask gets the input() that takes any answer first, as a program of its
// own, so that the program's line numbers stay its own.
std::shared_ptr<TTransfer> TTransfer::Run(const std::string &ASource)
{
    std::vector<std::string> Programs{Prepared(ASource)};
    std::vector<std::string> EchoEntries = TBoardCode::RunCode(ASource);
    if (TBoardCode::AsksInput(ASource)) {
        // The input line goes first in both lists, so the raw REPL runs it as a program of its own
        // and the echo framing types it before the source.
        Programs.insert(Programs.begin(), TBoardCode::InputLine() + "\n");
        EchoEntries.insert(EchoEntries.begin(), TBoardCode::InputLine() + TBoardCode::LineEnd);
    }
    auto Transfer = std::make_shared<TTransfer>(std::move(Programs), std::move(EchoEntries));
    // Set for every run, whether or not the source asks for input.
    Transfer->FTakesInput = true;
    return Transfer;
}

std::shared_ptr<TTransfer> TTransfer::Save(const TFiles &AFiles)
{
    std::vector<std::string> EchoEntries;
    for (const auto &[Name, Data] : AFiles)
        std::ranges::move(TBoardCode::SaveToFile(Name, Data), std::back_inserter(EchoEntries));
    auto Transfer = std::make_shared<TTransfer>(TBoardFile::SavePrograms(AFiles), std::move(EchoEntries));
    Transfer->FSaved = AFiles;
    return Transfer;
}

std::shared_ptr<TTransfer> TTransfer::Save(const std::string &AFilename, const std::string &AData)
{
    return Save(TFiles{{AFilename, AData}});
}

std::shared_ptr<TTransfer> TTransfer::Ask(const std::string &AQuestion, TAnswer AAnswer)
{
    // No programs yet, since Answer builds them from the question's output; in echo framing the
    // question runs as a plain program.
    auto Transfer = std::make_shared<TTransfer>(std::vector<std::string>{}, TBoardCode::RunCode(AQuestion));
    Transfer->FQuestion = AQuestion;
    Transfer->FAnswer = std::move(AAnswer);
    return Transfer;
}

void TTransfer::Answer(const std::string &AOutput)
{
    FSaved = FAnswer(AOutput);
    // An answer that names no files leaves no programs to send.
    FPrograms = FSaved.empty() ? std::vector<std::string>{} : TBoardFile::SavePrograms(FSaved);
}

void TTransfer::UseInflater(TBoardFile::TInflater AInflater)
{
    // Only files to save and a known inflater lead to a rebuild; otherwise the uncompressed
    // programs stay.
    if (FSaved.empty() || AInflater == TBoardFile::ifNone || AInflater == TBoardFile::ifUnknown)
        return;
    FPrograms = TBoardFile::SavePrograms(FSaved, AInflater);
    std::lock_guard Lock(FLock);
    FCompressed = true;
}

bool TTransfer::Compressed() const
{
    std::lock_guard Lock(FLock);
    return FCompressed;
}

void TTransfer::SendUncompressed()
{
    FPrograms = FSaved.empty() ? std::vector<std::string>{} : TBoardFile::SavePrograms(FSaved);
    std::lock_guard Lock(FLock);
    FCompressed = false;
    // The compressed attempt's error is dropped and the state goes back to tsSending, so the retry
    // starts clean.
    FErrorText.clear();
    FState = tsSending;
}

std::shared_ptr<TTransfer> TTransfer::Command(const std::string &AText)
{
    const std::optional<TBoardCode::TCommandWord> Word = TBoardCode::CommandWord(AText);
    if (!Word)
        return Run(AText);
    std::string Program;
    for (const std::string &Line : Word->Lines)
        Program += Line + "\n";
    // The raw REPL gets the command word's lines joined as one program, while the echo framing
    // types the text as written.
    return std::make_shared<TTransfer>(std::vector<std::string>{Program}, TBoardCode::WriteLn(AText).Entries);
}

std::shared_ptr<TTransfer> TTransfer::Typed(const std::vector<std::string> &ALines)
{
    std::vector<std::string> Entries;
    for (const std::string &Line : ALines)
        Entries.push_back(Line + TBoardCode::LineEnd);
    auto Transfer = std::make_shared<TTransfer>(std::vector<std::string>{}, std::move(Entries));
    Transfer->FTyped = true;
    Transfer->FEchoShown = true;
    return Transfer;
}

std::shared_ptr<TTransfer> TTransfer::Restart()
{
    auto Transfer = std::make_shared<TTransfer>(
        std::vector<std::string>{}, std::vector<std::string>{std::string(TBoardCode::ResetLine) + TBoardCode::LineEnd});
    Transfer->FTyped = true;
    return Transfer;
}

std::shared_ptr<TTransfer> TTransfer::Read(const std::string &AFilename, bool AAsText)
{
    const std::string Program = TBoardFile::ReadProgram(AFilename, AAsText);
    return std::make_shared<TTransfer>(std::vector<std::string>{Program}, TBoardCode::RunAsIs(Program));
}

TTransfer::TTransfer(std::vector<std::string> APrograms, std::vector<std::string> AEchoEntries)
    : FPrograms(std::move(APrograms)), FEchoEntries(std::move(AEchoEntries))
{}

TTransfer::TState TTransfer::State() const
{
    std::lock_guard Lock(FLock);
    return FState;
}

void TTransfer::SetState(TState AState)
{
    std::lock_guard Lock(FLock);
    // An ending is final: a late word from the board changes nothing.
    if (FState != tsDone && FState != tsFailed)
        FState = AState;
}

bool TTransfer::EchoEnded() const
{
    std::lock_guard Lock(FLock);
    return FEchoEnded;
}

void TTransfer::SetEchoEnded()
{
    std::lock_guard Lock(FLock);
    FEchoEnded = true;
}

bool TTransfer::Ended() const
{
    std::lock_guard Lock(FLock);
    // A transfer in echo framing stays in tsEcho and never reaches tsDone; it counts as ended once
    // its echo has ended.
    return FState == tsDone || (FState == tsEcho && FEchoEnded);
}

std::string TTransfer::Reason() const
{
    std::lock_guard Lock(FLock);
    return FReason;
}

void TTransfer::Fail(const std::string &AReason)
{
    std::lock_guard Lock(FLock);
    // The first ending wins, so a later failure keeps neither its state nor its reason.
    if (FState == tsDone || FState == tsFailed)
        return;
    FState = tsFailed;
    FReason = AReason;
}

void TTransfer::SetOnOutput(TOutput AOnOutput)
{
    std::lock_guard Lock(FLock);
    FOnOutput = std::move(AOnOutput);
}

void TTransfer::Output(const std::string &AText)
{
    // The callback is copied under the lock and called outside it, so a callback that calls back
    // into this transfer does not block on FLock; empty text is never passed on.
    TOutput OnOutput;
    {
        std::lock_guard Lock(FLock);
        OnOutput = FOnOutput;
    }
    if (OnOutput && !AText.empty())
        OnOutput(AText);
}

std::string TTransfer::ErrorText() const
{
    std::lock_guard Lock(FLock);
    return FErrorText;
}

void TTransfer::AddError(const std::string &AText)
{
    std::lock_guard Lock(FLock);
    FErrorText += AText;
}
