#pragma once

#include <atomic>
#include <functional>
#include <string>

// Paces the link's sending: closed after each written entry, opened again by the board's
// answer (a line end, the echo of the program's run line or a prompt) or by a time-out.
class TSerialLock
{
public:
    enum TState { stBase, stP1, stP2, stP3, stC1, stC2, stC3 };

    // The tick source answers milliseconds; tests pass their own clock.
    using TTickSource = std::function<double()>;

    explicit TSerialLock(int ATimeout, TTickSource ATickSource = SteadyTick);

    void Lock();
    bool IsLocked() const;
    void Input(const std::string &AText);

    // Milliseconds of the process's monotonic clock.
    static double SteadyTick();

private:
    void do_Recognise(char AChar);

    TState FState = stBase;
    std::atomic<bool> FIsLocked{false};
    std::atomic<double> FTickStart{0};
    int FTimeout;
    TTickSource FTickSource;
};
