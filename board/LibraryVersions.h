#pragma once

#include <string>
#include <utility>
#include <vector>

// The board library's files with the versions a library folder lists, and the versions the
// board reports for them, read the way the board's updater program reads them.
class TLibraryVersions
{
public:
    using TVersions = std::vector<std::pair<std::string, std::string>>;

    // Files of "versions.json" in the folder (ending in "/"), in its order; a file listed
    // with an empty version is skipped, as the updater skips it. Empty when unreadable.
    static TVersions Expected(const std::string &ALibraryPath);
    // A program that prints one Answer line per file: the version its first line names,
    // "0" for a missing file or one without a version line.
    static std::string QueryProgram(const TVersions &AFiles);
    // The versions in the query program's output, in its order.
    static TVersions Answers(const std::string &AOutput);
    // Files of AExpected whose reported version differs (a file not reported differs).
    static std::vector<std::string> Outdated(const TVersions &AExpected, const TVersions &AReported);
};
