#pragma once

#include "flasher/FirmwareImage.h"
#include "flasher/FlashPort.h"
#include "flasher/FlashResult.h"
#include "flasher/RomLoaderClient.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

// Installs one firmware image on a board through its ROM loader: the image is checked, the
// board brought into its loader, its chip read and compared with the image's before a byte is
// written; then the line goes to FastBaud (staying at the ROM's rate when the board does not
// answer there), the image goes compressed in acknowledged blocks, each tried up to
// BlockAttempts times, the MD5 of the written flash is compared with the image's, and the board
// is started again. Runs on the caller's thread to the end; Cancel may come from any thread.
class TFlashJob
{
public:
    static constexpr int RomBaud = 115200;
    static constexpr int FastBaud = 460800;
    static constexpr std::size_t BlockSize = 0x400;
    static constexpr int BlockAttempts = 3;
    // How long the ROM may take per megabyte to erase or to write, and to read it for the MD5.
    static constexpr int WriteMsPerMb = 30000;
    static constexpr int Md5MsPerMb = 8000;
    static constexpr int DefaultBootHeldWaitMs = 60000;

    TFlashJob(TFlashPort &APort, std::string AImageFile);

    // The bytes of the image written so far, and all of them.
    std::function<void(std::size_t ADone, std::size_t ATotal)> OnProgress;
    // The board must be started with BOOT held; the job keeps trying meanwhile.
    std::function<void()> OnNeedsBootHeld;
    // Each step as it begins; ChipFound comes with the chip's name.
    std::function<void(TFlashStep AStep, const std::string &AChip)> OnStep;
    int BootHeldWaitMs = DefaultBootHeldWaitMs;

    TFlashResult Run();
    void Cancel() { FCancelled = true; }

private:
    bool Connect();
    bool SpeedUp();
    bool SyncCheck();
    TFlashResult Write(const TFirmwareImage &AImage);
    TFlashResult Failed(TFlashOutcome AOutcome, const std::string &AMessage) const;
    void Step(TFlashStep AStep, const std::string &AChip = {}) const;

    TFlashPort &FPort;
    std::string FImageFile;
    TRomLoaderClient FClient;
    std::atomic<bool> FCancelled = false;
    bool FWriting = false;
};
