#include "blocks/RunWatch.h"

namespace {

// The board's normal prompt; the raw REPL's own words never reach the terminal.
const std::string CPrompt = ">>> ";
// Enough of a line to recognise the prompt at its start.
constexpr std::size_t CKeptLine = 16;

} // namespace

void TRunWatch::Started()
{
    FState = TState::rsRunning;
    FLastLine.clear();
    FErrorText.clear();
    FErrorLine = 0;
    FStopAsked = false;
}

void TRunWatch::StopAsked()
{
    if (FState == TState::rsRunning)
        FStopAsked = true;
}

bool TRunWatch::Output(const std::string &AText)
{
    if (FState != TState::rsRunning)
        return false;
    const std::size_t Break = AText.find_last_of("\r\n");
    if (Break == std::string::npos)
        FLastLine += AText;
    else
        FLastLine = AText.substr(Break + 1);
    if (FLastLine.size() > CKeptLine)
        FLastLine.resize(CKeptLine);
    if (FLastLine.compare(0, CPrompt.size(), CPrompt) != 0)
        return false;
    FState = FStopAsked ? TState::rsStopped : TState::rsDone;
    return true;
}

bool TRunWatch::Error(const std::string &AError, const std::string &AMessage, int ALine)
{
    if (FState == TState::rsIdle || FState == TState::rsFailed || FState == TState::rsStopped)
        return false;
    if (AError == "KeyboardInterrupt") {
        FState = TState::rsStopped;
        return true;
    }
    FState = TState::rsFailed;
    FErrorText = AError + ": " + AMessage;
    FErrorLine = ALine;
    return true;
}
