#pragma once

#include <deque>
#include <string>

// What the teacher knows of one student: who, whether online, the board, the program and its last
// error and output, and the current code.
struct TStudentView {
    // The random token the student keeps to resume after a drop.
    std::string Id;
    std::string Name;
    // The address it last came from, as text.
    std::string Address;
    bool Online = false;
    // Milliseconds since the epoch of the last thing that came from it.
    long long LastSeenMs = 0;

    bool BoardConnected = false;
    std::string BoardType;
    std::string BoardVersion;
    std::string BoardPort;
    bool BoardVirtual = false;
    bool Running = false;

    bool HasError = false;
    std::string ErrorName;
    std::string ErrorMessage;
    // 0 when the error has no line.
    int ErrorLine = 0;

    // The last TClassLimits::KeptOutputLines lines of the board's output, oldest first.
    std::deque<std::string> Output;

    // The name of the program (for example "main.py") and its text.
    std::string CodeName;
    std::string Code;

    // Removed by the teacher: refused from then on.
    bool Removed = false;
};
