#include "board/SerialLock.h"

#include <chrono>

TSerialLock::TSerialLock(int ATimeout, TTickSource ATickSource)
    : FTimeout(ATimeout), FTickSource(std::move(ATickSource))
{}

double TSerialLock::SteadyTick()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void TSerialLock::Lock()
{
    FTickStart = FTickSource();
    FIsLocked = true;
}

bool TSerialLock::IsLocked() const
{
    const double Now = FTickSource();
    const double Start = FTickStart;
    // A tick earlier than the start means the counter has wrapped; never stay closed on it.
    if (Now < Start || Now - Start >= FTimeout)
        return false;
    return FIsLocked;
}

void TSerialLock::Input(const std::string &AText)
{
    if (AText.find('\r') != std::string::npos || AText.find("exec(_codes_)") != std::string::npos) {
        FIsLocked = false;
        FState = stBase;
        return;
    }
    for (char Char : AText)
        do_Recognise(Char);
}

// Three '>' (the primary prompt) or three '.' (the continuation prompt) in a row, counted
// across chunks, show that the board waits for input.
void TSerialLock::do_Recognise(char AChar)
{
    switch (FState) {
    case stBase:
        FState = AChar == '>' ? stP1 : AChar == '.' ? stC1 : stBase;
        break;
    case stP1:
        FState = AChar == '>' ? stP2 : stBase;
        break;
    case stC1:
        FState = AChar == '.' ? stC2 : stBase;
        break;
    case stP2:
    case stC2:
        if (AChar == (FState == stP2 ? '>' : '.'))
            FIsLocked = false;
        FState = stBase;
        break;
    case stP3:
    case stC3:
        FState = stBase;
        break;
    }
}
