#pragma once

#include <string>

// Reads the error reports (tracebacks) in the board's output, one line at a time: the error's
// name, its message and the line of the sent program where it happened.
class TTracebackReader
{
public:
    static constexpr const char *Header = "Traceback (most recent call last):";

    // AText is one board line, with or without its line end. Answers true when the line ended a
    // traceback; its error is then in Error(), Line() and Message().
    bool Execute(const std::string &AText);
    void Clear();

    // The exception's name, such as "NameError".
    const std::string &Error() const { return FError; }
    // The line in the innermost frame of the sent program: a program run as a text ("<string>")
    // when the traceback has one, else one typed at the prompt ("<stdin>"); 0 when neither.
    int Line() const { return FStringLine > 0 ? FStringLine : FStdinLine; }
    const std::string &Message() const { return FMessage; }

private:
    void do_Frame(const std::string &ALine);
    void do_Exception(const std::string &ALine);

    bool FInTraceback = false;
    int FStringLine = 0;
    int FStdinLine = 0;
    std::string FError;
    std::string FMessage;
};
