/*
 * Drives Stop as a timed escalation: Start arms it, each Next past the current wait returns the
 * next stage (Ctrl-C again, soft reset, hard reset, then GaveUp), and a prompt ends it as Stopped.
 */
#include "board/StopEscalation.h"

void TStopEscalation::Start(long long ANowMs)
{
    FActive = true;
    FStage = 0;
    FSince = ANowMs;
    FWait = StepWaitMs;
    FBooting = false;
}

TStopEscalation::TStep TStopEscalation::Next(long long ANowMs, bool AAtPrompt)
{
    if (!FActive)
        return TStep::Waiting;
    if (AAtPrompt) {
        FActive = false;
        return TStep::Stopped;
    }
    if (ANowMs - FSince < FWait)
        return TStep::Waiting;
    FSince = ANowMs;
    switch (FStage++) {
    case 0:
        return TStep::InterruptAgain;
    case 1:
        return TStep::SoftReset;
    case 2:
        return TStep::HardReset;
    default:
        FActive = false;
        return TStep::GaveUp;
    }
}

void TStopEscalation::HardResetTried(long long ANowMs, bool AMoved)
{
    FSince = ANowMs;
    FWait = AMoved ? BootWaitMs : ButtonWaitMs;
    FBooting = true;
    // Set one period back so that the first InterruptDue right after the reset already answers
    // true.
    FLastInterrupt = ANowMs - BootInterruptMs;
}

bool TStopEscalation::InterruptDue(long long ANowMs)
{
    if (!FActive || !FBooting || ANowMs - FLastInterrupt < BootInterruptMs)
        return false;
    FLastInterrupt = ANowMs;
    return true;
}
