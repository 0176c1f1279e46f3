#pragma once

#include <memory>
#include <string>

class TTransfer;

// Follows a transfer sent in echo framing by what the board sends back, as the raw REPL follows
// one it runs: a traceback the board prints for any of the transfer's lines is the transfer's
// error; after the echo of its last line, what the board prints is the transfer's output, up to
// the board's prompt, which ends it. The prompt is the ">>> " that ends what the board has sent
// so far; a line the program printed whole is its output, however it begins.
class TEchoFollower
{
public:
    // A line longer than this is never awaited whole: only its start counts.
    static constexpr std::size_t LongestLine = 4096;

    // The transfer's first line is about to be written; a transfer followed before is let go.
    void Begin(std::shared_ptr<TTransfer> ATransfer);
    // Text the board sent, raw.
    void Input(const std::string &AText);

private:
    void do_Line(const std::string &ALine);
    void do_FramingLine(const std::string &ALine);
    void do_Partial();
    void do_Tell(const std::string &AText);
    void do_End(const std::string &ABeforePrompt);

    std::shared_ptr<TTransfer> FTransfer;
    // The echoes of the first line, from which the board answers the transfer, and of the last,
    // which begins the output; behind their prompts.
    std::string FFirstLine;
    std::string FLastLine;
    bool FFirstSeen = false;
    bool FEchoSeen = false;
    // Lines are the error of a traceback until the board's next prompt.
    bool FInError = false;
    // What of the line still arriving has not been told, and whether some of it has.
    std::string FLine;
    bool FMidLine = false;
    // The line grew past LongestLine before the echo: the rest of it is not looked at.
    bool FSkipping = false;
};
