#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/JsonData.h"

// Reads a block set and says what is wrong with it, for the teacher who wrote it: the file as
// a whole (missing, unreadable, too large, without blocks) or single blocks by their number in
// the file and their title (JSON that does not parse, an unknown Type, no Codes or Title, cut
// off by the file's end). The definitions that still make a sound block are kept, so one bad
// block leaves the rest of the set usable.
class TBlockSetReader
{
public:
    // No lesson's block set comes near this; a larger file is refused before it is read.
    static constexpr std::int64_t MaxFileSize = 1024 * 1024;

    // The block kind a definition's "Type" names (0..4), -1 when it names none: a record that
    // does not parse, lacks "Type" or holds anything else there.
    static int KindOf(const TJsonData &AJsonData);

    // Reads the set at AFileName (a local path or a web address); false when there is no such
    // file, with the reason among the problems.
    bool ReadFile(const std::string &AFileName);
    // Checks the definitions in the text of a block set.
    void ReadText(const std::string &AText);

    // The definitions blocks are built from, in file order.
    const std::vector<TJsonData> &Definitions() const { return FDefinitions; }
    // Each problem as one phrase in the interface language, in file order.
    const std::vector<std::string> &Problems() const { return FProblems; }
    // One message in the interface language naming the set and every problem; empty when
    // there is none.
    std::string Message(const std::string &ASetName) const;

private:
    void do_CheckObject(int ANumber, const std::string &AText, std::size_t AFirst, std::size_t ALast,
                        const std::string &AObject);
    void do_AddBlockProblem(int ANumber, const std::string &ATitle, const std::string &AProblem);

    std::vector<TJsonData> FDefinitions;
    std::vector<std::string> FProblems;
    // Set when nothing of the file could be used, so the message says the set was not loaded.
    bool FFailed = false;
};
