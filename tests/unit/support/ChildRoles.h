#pragma once

#include <cstddef>
#include <map>
#include <string>

// The test executable doubles as the second process of cross-process tests: started again with
// VEMTO_SUPPORT_ROLE set, it plays that role before any test runs and exits.

// A text of ARepeats copies of a piece mixing one- to four-byte characters and a line break.
std::string PatternText(std::size_t ARepeats);

// The variables of a child playing ARole on the shared text AName with ARepeats pieces.
std::map<std::string, std::string> ChildEnvironment(const std::string &ARole, const std::string &AName = std::string(),
                                                    std::size_t ARepeats = 0);

// The lines the "log-lines" role writes to the debug output, and so to its standard error.
const char *const LoggedLines[] = {"first", "second", "k\xc3\xb6rean \xea\xb0\x80"};
