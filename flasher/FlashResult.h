#pragma once

#include <string>

// How an install ended, with a sentence for the student's message.
enum class TFlashOutcome {
    Installed,
    // The file cannot be installed on any board: not an image, or damaged.
    BadImage,
    // The image is for another chip than the board's; nothing was written.
    WrongChip,
    UnknownChip,
    // The board never answered its ROM loader's SYNC.
    NoAnswer,
    // The write stopped part way (the board stopped answering or refused a block).
    Interrupted,
    // Everything was written but the flash does not hold the image.
    VerifyFailed,
    Cancelled,
};

struct TFlashResult {
    TFlashOutcome Outcome = TFlashOutcome::NoAnswer;
    std::string Message;
    // The board's flash was changed and does not hold a whole firmware.
    bool NeedsInstallAgain = false;
};
