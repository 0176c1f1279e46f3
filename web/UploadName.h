#pragma once

#include <string>

// The name a program from the code editor is stored under on the board, made from what the
// student typed in the name box.
class TUploadName
{
public:
    enum class TProblem { None, Empty, BadCharacters, LibraryFile };

    // The answer trimmed, cut before its last "." when it has one, with ".py" appended;
    // empty when the trimmed answer is empty.
    static std::string FromAnswer(const std::string &AAnswer);
    // Why the board must not get a file of that name: nothing before ".py" but dots or blanks,
    // characters other than ASCII letters, digits, "_", "-" and ".", or the name of one of the
    // board library's own files, which the board needs to answer the program.
    static TProblem Check(const std::string &AFilename);
};
