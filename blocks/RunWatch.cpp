/*
 * Moves one run through its states: Started resets to running and clears the last error, StopAsked
 * marks only a running program, Ended acts only while running, and Error is ignored when idle,
 * failed or stopped, a KeyboardInterrupt counting as the stop.
 */
#include "blocks/RunWatch.h"

void TRunWatch::Started()
{
    FState = TState::rsRunning;
    FErrorText.clear();
    FErrorLine = 0;
    FStopAsked = false;
}

void TRunWatch::StopAsked()
{
    if (FState == TState::rsRunning)
        FStopAsked = true;
}

bool TRunWatch::Ended()
{
    if (FState != TState::rsRunning)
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
