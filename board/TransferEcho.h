#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

// Hides the board's echo of the lines the link types for itself (a program's framing, file
// writes, the library exchange, the clean-up after a stop), so that the terminal shows what
// the student's program prints. Only a whole line that is such an echo, behind its prompts,
// goes; everything else passes in order. A prompt or the start of an awaited echo waits until
// its line shows what it is, and never for long.
class TTransferEcho
{
public:
    // Held text that has not grown for this long is let through; while typed lines still await
    // their echo, or the link is about to type one, the board may be slow to give it and the
    // held text waits longer.
    static constexpr double HoldLimitMs = 150;
    static constexpr double AwaitLimitMs = 1000;
    // Awaited echoes beyond this many are forgotten, oldest first, should a board echo nothing.
    static constexpr std::size_t MostAwaited = 1000;

    // The tick source answers milliseconds; tests pass their own clock.
    using TTickSource = std::function<double()>;

    explicit TTransferEcho(TTickSource ATickSource);

    // The link is about to type ALine (without its line end), whose echo is to be hidden.
    // Called from the link's worker.
    void Expect(const std::string &ALine);
    // Received text in, the text to show out, in the same order.
    std::string Filter(const std::string &AText);
    // Held text that has waited past the limit, to be shown now. ALineQueued tells that the link
    // has a line queued whose echo is to be hidden, so a prompt held now may carry that echo.
    std::string Release(bool ALineQueued);
    // What the link typed behind the prompt was answered in the prompt's place (the raw REPL's
    // greeting): a prompt still held goes unshown. Answers whether a line was partly shown
    // already, which must then still end.
    bool EndPrompt();
    // Awaits no more echoes; what is held stays until its line shows what it is.
    void Clear();

private:
    bool do_IsEcho(const std::string &ALine);
    bool do_CouldBeEcho(const std::string &APart) const;

    std::mutex FLock;
    TTickSource FTickSource;
    std::deque<std::string> FAwaited;
    // The received text of the current line, of which the first FShown characters were shown.
    std::string FLine;
    std::size_t FShown = 0;
    // When the held part of the line last grew.
    double FHeldSince = 0;
};
