#pragma once

#include <string>

// A conversation with a program at the board's prompt that sees every line of the board before
// the output reader shows it (the library updater's line exchange). The link's reader asks it;
// it knows nothing of the link.
class TLineExchange
{
public:
    virtual ~TLineExchange() = default;

    // Whether the exchange runs: meanwhile no unfinished line is shown and an error report belongs
    // to the exchange's program, not to the student's.
    virtual bool Running() = 0;
    // ALine is one board line with its line end. Answers whether it is the exchange's own (the
    // echo of a line it typed), which is not shown.
    virtual bool Execute(const std::string &ALine) = 0;
};
