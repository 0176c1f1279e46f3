/*
 * Wraps a flash job. Run copies its callbacks into the job and runs it; only after an Installed
 * result does it drop to the ROM baud rate and send Ctrl-C until the prompt shows. Cancel stops
 * whichever of the two phases is running.
 */
#include "flasher/FirmwareInstall.h"

namespace {

constexpr int ReadWaitMs = 100;
// Only the end of what the board printed matters: the prompt is its last word.
constexpr std::size_t KeptText = 4096;
const std::string Prompt = ">>> ";
const std::string CtrlC = "\x03";

} // namespace

TFirmwareInstall::TFirmwareInstall(TFlashPort &APort, std::string AImage) : FPort(APort), FJob(APort, std::move(AImage))
{}

void TFirmwareInstall::Cancel()
{
    FCancelled = true;
    FJob.Cancel();
}

TFlashResult TFirmwareInstall::Run()
{
    bool PressEn = false;
    FJob.OnProgress = OnProgress;
    FJob.OnNeedsBootHeld = OnNeedsBootHeld;
    FJob.BootHeldWaitMs = BootHeldWaitMs;
    // Records whether the job asked the student to press EN, which chooses the longer prompt wait
    // afterwards.
    FJob.OnStep = [&](TFlashStep AStep, const std::string &AChip) {
        PressEn = PressEn || AStep == TFlashStep::PressEn;
        if (OnStep)
            OnStep(AStep, AChip);
    };
    TFlashResult Result = FJob.Run();
    if (Result.Outcome != TFlashOutcome::Installed)
        return Result;
    if (OnStep)
        OnStep(TFlashStep::AwaitingPrompt, {});
    FPort.SetBaudRate(TFlashJob::RomBaud);
    if (AwaitPrompt(PressEn ? PressEnWaitMs : PromptWaitMs))
        return Result;
    if (FCancelled)
        return {TFlashOutcome::Cancelled, "MicroPython is installed; the wait for its prompt was cancelled"};
    return {TFlashOutcome::NoPrompt, "MicroPython is installed, but its prompt did not answer after the restart"};
}

bool TFirmwareInstall::AwaitPrompt(int AWaitMs)
{
    const std::int64_t Until = FPort.NowMs() + AWaitMs;
    // Starting at now makes the first Ctrl-C go out at once.
    std::int64_t NextCtrlC = FPort.NowMs();
    std::string Text;
    while (!FCancelled && FPort.NowMs() < Until) {
        if (FPort.NowMs() >= NextCtrlC) {
            FPort.Write(CtrlC);
            NextCtrlC = FPort.NowMs() + CtrlCEveryMs;
        }
        Text += FPort.Read(ReadWaitMs);
        if (Text.find(Prompt) != std::string::npos)
            return true;
        // Cut down to its last few bytes, the buffer stays small yet still catches a prompt split
        // across two reads.
        if (Text.size() > KeptText)
            Text.erase(0, Text.size() - Prompt.size());
    }
    return false;
}
