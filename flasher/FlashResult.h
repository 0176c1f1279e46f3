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
    // Installed, but MicroPython's prompt did not answer after the board restarted.
    NoPrompt,
};

// Where an install is, for the student watching it.
enum class TFlashStep {
    EnteringLoader,
    ChipFound,
    Writing,
    Verifying,
    Restarting,
    // The port cannot move the board's lines: the student presses EN to start the new firmware.
    PressEn,
    AwaitingPrompt,
};

struct TFlashResult {
    TFlashOutcome Outcome = TFlashOutcome::NoAnswer;
    std::string Message;
    // The board's flash was changed and does not hold a whole firmware.
    bool NeedsInstallAgain = false;
    // The port stopped carrying bytes (the board was unplugged).
    bool PortLost = false;
    // For WrongChip: the chip the image is made for and the board's.
    std::string ImageChip;
    std::string BoardChip;
};
