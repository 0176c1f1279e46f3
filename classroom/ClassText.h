#pragma once

#include <string>

// The rules for texts that cross a class: cutting at a character boundary, students' names, and
// names made safe as file and folder names on every file system.
class TClassText
{
public:
    // The text whole when it has at most AMaxBytes bytes; else its first AMaxBytes bytes, ended
    // before a broken character, followed by "…".
    static std::string Cut(const std::string &AText, int AMaxBytes);
    // The number of characters of valid UTF-8; -1 for anything else.
    static int Characters(const std::string &AText);
    // Without blanks (spaces, tabs, line breaks) at either end.
    static std::string Trimmed(const std::string &AText);
    // A name a student may join with: valid UTF-8, trimmed, 1 to TClassLimits::MaxName characters,
    // no control characters.
    static bool IsValidName(const std::string &AName);
    // A student's id: 16 to 64 ASCII letters, digits, "-" or "_".
    static bool IsValidId(const std::string &AId);
    // A new random id of 24 letters and digits, from the system's random source.
    static std::string NewId();
    // A name for a file or folder that Windows and Linux both take and that stays inside its
    // folder: / \ : * ? " < > | and control characters become "_", broken UTF-8 is mended, leading
    // dots and blanks and trailing dots and blanks go, Windows' reserved device names get a
    // leading "_", and it is cut to a length every system takes. AFallback when nothing is left.
    static std::string SafeFileName(const std::string &AName, const std::string &AFallback);
};
