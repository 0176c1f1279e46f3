#pragma once

#include <QPoint>
#include <functional>
#include <string>

// The main window's message and confirmation boxes. A box runs its own event loop, in which
// the hub goes on delivering; what is asked for meanwhile waits for the open box or is refused.
class TMainBoxes
{
public:
    // A message or confirmation box; Position is set only for boxes that must appear at a given
    // top-left corner.
    struct TBox {
        bool Confirmation = false;
        std::string Text;
        bool HasPosition = false;
        QPoint Position;
    };
    // Shows a box and answers true for Yes (information boxes answer true once dismissed).
    using TBoxHandler = std::function<bool(const TBox &ABox)>;

    // Replaces how boxes are shown (tests answer and record them); an empty handler restores
    // the standard message box. Answers the handler that was in force.
    static TBoxHandler SetBoxHandler(TBoxHandler AHandler);
    // Shows the box and answers the student's choice; false when another box is open.
    static bool Show(const TBox &ABox);
    static void ShowInformation(const std::string &AText);
    // A notice that holds up nothing: one box, never modal, whose text a later notice replaces
    // while it is open, so that a board printing messages in a loop never piles up boxes and
    // the window (Stop among its buttons) stays in reach. Its text is shown as plain text.
    static void ShowNotice(const std::string &AText);
};
