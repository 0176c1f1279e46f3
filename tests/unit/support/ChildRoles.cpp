/*
 * Serves tests that start the test executable again as a child process. ChildEnvironment builds
 * the three variables the parent passes, and a static initialiser reads them back in the child.
 * When the role variable is set, the child plays that one role and exits before any test runs.
 * PatternText builds the shared text both sides compare.
 */
#include "ChildRoles.h"

#include "support/DebugTools.h"
#include "support/NamedShareMemory.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

std::string PatternText(std::size_t ARepeats)
{
    std::string Result;
    // The piece below is 11 bytes long, so the result's size is known ahead.
    Result.reserve(ARepeats * 11);
    for (std::size_t Index = 0; Index < ARepeats; ++Index)
        Result += "A\xc3\xa9\xea\xb0\x80\xf0\x9f\x98\x80\n";
    return Result;
}

std::map<std::string, std::string> ChildEnvironment(const std::string &ARole, const std::string &AName,
                                                    std::size_t ARepeats)
{
    return {{"VEMTO_SUPPORT_ROLE", ARole},
            {"VEMTO_SUPPORT_NAME", AName},
            {"VEMTO_SUPPORT_REPEATS", std::to_string(ARepeats)}};
}

namespace {

std::string Variable(const char *AName)
{
    const char *Value = std::getenv(AName);
    // An unset variable reads as an empty string.
    return Value == nullptr ? std::string() : std::string(Value);
}

// Runs while the executable's modules start, so it also shows that the debug channel works
// from static initialisers.
const bool RoleDone = [] {
    const std::string Role = Variable("VEMTO_SUPPORT_ROLE");
    if (Role.empty())
        return false;
    const std::string Name = Variable("VEMTO_SUPPORT_NAME");
    // The leading "0" lets an unset or empty count parse as 0 instead of throwing, while "0" +
    // "25" still gives 25.
    const std::size_t Repeats = std::stoul("0" + Variable("VEMTO_SUPPORT_REPEATS"));
#ifdef _WIN32
    // The texts written are compared byte for byte: no line end may become CR LF on the way.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (Role == "log-then-exit") {
        for (std::size_t Index = 0; Index < Repeats; ++Index)
            DebugOutput("exit line " + std::to_string(Index));
    } else if (Role == "log-lines") {
        DebugOutput(LoggedLines[0]);
        DebugOutput(LoggedLines[1], "");
        DebugOutput(LoggedLines[2]);
    } else if (Role == "share-write") {
        // The line tells the parent whether Write succeeded, and the child then blocks reading its
        // input until end of file, staying alive until the parent closes it.
        std::cout << (TNamedShareMemory::Write(Name, PatternText(Repeats)) ? "ready" : "failed") << std::endl;
        std::cin.ignore(std::numeric_limits<std::streamsize>::max());
    } else if (Role == "share-read") {
        std::cout << TNamedShareMemory::Read(Name) << std::flush;
    }
    // Every non-empty role ends here, an unknown one too, so a child never goes on to run tests.
    std::exit(0);
}();

} // namespace
