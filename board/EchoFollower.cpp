#include "board/EchoFollower.h"

#include "board/TracebackReader.h"
#include "board/Transfer.h"

#include <algorithm>
#include <string_view>

namespace {

const std::string_view Prompt = ">>> ";
const std::string_view ContinuationPrompt = "... ";

// The line without its line end and the prompts in front of it; APrompted tells whether it
// had any.
std::string_view Unprompted(std::string_view ALine, bool &APrompted)
{
    while (!ALine.empty() && (ALine.back() == '\n' || ALine.back() == '\r'))
        ALine.remove_suffix(1);
    APrompted = false;
    while (ALine.starts_with(Prompt) || ALine.starts_with(ContinuationPrompt)) {
        ALine.remove_prefix(Prompt.size());
        APrompted = true;
    }
    return ALine;
}

} // namespace

// The line still arriving stays: the prompt the first line is typed behind came before it.
void TEchoFollower::Begin(std::shared_ptr<TTransfer> ATransfer)
{
    FTransfer = std::move(ATransfer);
    bool Prompted = false;
    const std::vector<std::string> &Entries = FTransfer->EchoEntries();
    FFirstLine = Entries.empty() ? std::string() : std::string(Unprompted(Entries.front(), Prompted));
    FLastLine = Entries.empty() ? std::string() : std::string(Unprompted(Entries.back(), Prompted));
    FFirstSeen = false;
    FEchoSeen = false;
    FInError = false;
    FMidLine = false;
}

// Lines are read with or without a transfer to follow, so that one that begins knows where the
// board's line stands.
void TEchoFollower::Input(const std::string &AText)
{
    std::size_t From = 0;
    for (auto End = AText.find('\n'); End != std::string::npos; End = AText.find('\n', From)) {
        if (!FSkipping)
            FLine.append(AText, From, End + 1 - From);
        From = End + 1;
        if (FTransfer)
            do_Line(FLine);
        FLine.clear();
        FMidLine = false;
        FSkipping = false;
    }
    if (From == AText.size())
        return;
    if (!FSkipping)
        FLine.append(AText, From);
    do_Partial();
}

void TEchoFollower::do_Line(const std::string &ALine)
{
    if (!FEchoSeen) {
        do_FramingLine(ALine);
        return;
    }
    if (!FInError && !FMidLine && ALine.starts_with(TTracebackReader::Header))
        FInError = true;
    do_Tell(ALine);
}

// Before the echo of the last line, the board echoes the transfer's lines behind its prompt, as
// it echoes every typed line, and prints nothing of its own but the traceback of a line that
// failed. A traceback before the first line's echo is that of what ran before (a program the
// transfer's Ctrl-C interrupted).
void TEchoFollower::do_FramingLine(const std::string &ALine)
{
    bool Prompted = false;
    const std::string_view Text = Unprompted(ALine, Prompted);
    if (Prompted && !FSkipping && Text == FLastLine) {
        FEchoSeen = true;
        FInError = false;
        return;
    }
    if (Prompted) {
        FFirstSeen = FFirstSeen || (!FSkipping && Text == FFirstLine);
        FInError = false;
        return;
    }
    if (!FFirstSeen)
        return;
    if (!FInError && ALine.starts_with(TTracebackReader::Header))
        FInError = true;
    if (FInError)
        FTransfer->AddError(ALine);
}

// What could still turn into the traceback's first line or the prompt waits for the next text;
// the rest of the line is told at once, as a program's question must be seen before its answer.
// Only what waits is kept, so a program that prints without line ends costs no memory.
void TEchoFollower::do_Partial()
{
    if (!FTransfer || !FEchoSeen) {
        if (FLine.size() > LongestLine) {
            FLine.resize(LongestLine);
            FSkipping = true;
        }
        return;
    }
    if (FLine.ends_with(Prompt)) {
        do_End(FLine.substr(0, FLine.size() - Prompt.size()));
        // The next line is typed behind this prompt.
        FLine = Prompt;
        return;
    }
    if (!FInError && !FMidLine && FLine.starts_with(TTracebackReader::Header))
        FInError = true;
    std::size_t Held = FLine.size();
    if (FInError) {
        if (FLine.size() > LongestLine)
            Held = 0;
    } else if (FMidLine || !std::string_view(TTracebackReader::Header).starts_with(FLine)) {
        Held = 0;
        for (std::size_t Length = std::min(Prompt.size() - 1, FLine.size()); Length > 0 && Held == 0; --Length)
            if (FLine.ends_with(Prompt.substr(0, Length)))
                Held = Length;
    }
    if (Held == FLine.size())
        return;
    do_Tell(FLine.substr(0, FLine.size() - Held));
    FLine.erase(0, FLine.size() - Held);
    FMidLine = true;
}

void TEchoFollower::do_Tell(const std::string &AText)
{
    if (FInError)
        FTransfer->AddError(AText);
    else
        FTransfer->Output(AText);
}

void TEchoFollower::do_End(const std::string &ABeforePrompt)
{
    do_Tell(ABeforePrompt);
    FTransfer->SetEchoEnded();
    FTransfer.reset();
}
