#pragma once

#include "flasher/FlashJob.h"

#include <atomic>
#include <functional>
#include <string>

// A whole install as the student meets it: the image written and verified by a flash job, then
// the board restarted into the new firmware and MicroPython's prompt awaited on the same port,
// Ctrl-C after Ctrl-C, until ">>> " answers. A port that cannot restart the board waits longer,
// for the student to press EN. Runs on the caller's thread to the end; Cancel may come from any
// thread.
class TFirmwareInstall
{
public:
    static constexpr int DefaultPromptWaitMs = 10000;
    static constexpr int DefaultPressEnWaitMs = 120000;
    static constexpr int CtrlCEveryMs = 500;

    TFirmwareInstall(TFlashPort &APort, std::string AImage);

    std::function<void(std::size_t ADone, std::size_t ATotal)> OnProgress;
    std::function<void()> OnNeedsBootHeld;
    std::function<void(TFlashStep AStep, const std::string &AChip)> OnStep;
    int BootHeldWaitMs = TFlashJob::DefaultBootHeldWaitMs;
    // How long the prompt may take after the board restarted by itself, and after the student
    // was asked to press EN.
    int PromptWaitMs = DefaultPromptWaitMs;
    int PressEnWaitMs = DefaultPressEnWaitMs;

    TFlashResult Run();
    void Cancel();

private:
    bool AwaitPrompt(int AWaitMs);

    TFlashPort &FPort;
    TFlashJob FJob;
    std::atomic<bool> FCancelled = false;
};
