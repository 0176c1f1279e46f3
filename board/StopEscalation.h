#pragma once

// What Stop does when Ctrl-C does not bring the board's prompt back (a program that turned
// Ctrl-C off with micropython.kbd_intr(-1), a loop in native code), in steps the student sees
// one after the other: Ctrl-C again, a soft reset, then a hard reset, after which Ctrl-C goes
// out every few milliseconds while the board starts so that main.py does not run. A board
// whose port cannot pull its reset line is waited for longer: the student presses its EN
// button. Whoever drives it asks Next often, with the time and whether the prompt is back.
class TStopEscalation
{
public:
    enum class TStep {
        Waiting,        // nothing to do now
        InterruptAgain, // Ctrl-C once more
        SoftReset,      // Ctrl-D
        HardReset,      // the reset line, or the student's EN button; then HardResetTried
        Stopped,        // the prompt is back
        GaveUp          // the board never came back
    };

    // How long each step waits for the prompt before the next.
    static constexpr long long StepWaitMs = 1500;
    // How long a board reset through its line may take to show its prompt.
    static constexpr long long BootWaitMs = 6000;
    // How long the student has to press EN.
    static constexpr long long ButtonWaitMs = 30000;
    // Ctrl-C while the board starts, as often as this.
    static constexpr long long BootInterruptMs = 10;

    // The first Ctrl-C has gone out at ANowMs.
    void Start(long long ANowMs);
    void Cancel() { FActive = false; }
    bool Active() const { return FActive; }
    // Whether any step beyond the first Ctrl-C was taken.
    bool Escalated() const { return FStage > 0; }
    // The step due at ANowMs; each is answered once. Stopped and GaveUp end the escalation.
    TStep Next(long long ANowMs, bool AAtPrompt);
    // The hard reset was tried at ANowMs: AMoved when the port pulled the reset line, false
    // when the student is to press EN.
    void HardResetTried(long long ANowMs, bool AMoved);
    // Whether Ctrl-C is due at ANowMs, while the board starts after the hard reset.
    bool InterruptDue(long long ANowMs);

private:
    bool FActive = false;
    int FStage = 0;
    long long FSince = 0;
    long long FWait = StepWaitMs;
    bool FBooting = false;
    long long FLastInterrupt = 0;
};
