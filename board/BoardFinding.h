#pragma once

#include <string>

// Something the board's output told beyond its text, for the link's front to act on.
struct TBoardFinding {
    enum TKind {
        // A hub message for the windows and the pages; Text is the message.
        bfMessage,
        // The board's program asks to be restarted.
        bfReboot,
        // The board's banner: Name is the board's type, Text its MicroPython version.
        bfBanner,
        // A viewed file is complete: Name is the file's name, Text what it holds.
        bfFileViewed
    };

    TKind Kind;
    std::string Name;
    std::string Text;

    bool operator==(const TBoardFinding &) const = default;
};
