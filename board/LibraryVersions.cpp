/*
 * Reads the expected library versions from versions.json, builds a Python program that reports
 * each file's version on the board, and parses the marked lines that program prints. Expected's
 * pairs feed both QueryProgram and Outdated, and Answers turns the program's output into pairs of
 * the same form for the comparison. The AnswerMark prefix appears in the generated print statement
 * and in the parser, so the two must change together.
 */
#include "board/LibraryVersions.h"

#include "core/Disk.h"
#include "core/JsonData.h"
#include "support/ZunaLibBase.h"

#include <algorithm>
#include <memory>

namespace {

// Marks the query's answer lines among whatever else the board prints.
const char *const AnswerMark = "@version ";

// A double-quoted Python string literal of AText.
std::string PythonText(const std::string &AText)
{
    std::string Result = "\"";
    for (char C : AText) {
        // Only backslash and double quote are escaped; every other character, including a line
        // end, is copied as is.
        if (C == '\\' || C == '"')
            Result += '\\';
        Result += C;
    }
    return Result + "\"";
}

} // namespace

TLibraryVersions::TVersions TLibraryVersions::Expected(const std::string &ALibraryPath)
{
    TVersions Result;
    const TJsonData Versions(ReadContentAnsi(ALibraryPath + "versions.json"));
    for (int Index = 0; Index < Versions.Count(); ++Index) {
        const std::string Name = Versions.Names(Index);
        const std::unique_ptr<TJsonData> Entry = Versions.GetJsonData(Index);
        const std::string Version = Entry ? Entry->Values("Version") : std::string();
        auto Found =
            std::find_if(Result.begin(), Result.end(), [&Name](const auto &AEntry) { return AEntry.first == Name; });
        // A later entry of the same name wins. An empty version removes an earlier pair, and a
        // non-empty one overwrites the earlier pair while keeping its first position.
        if (Version.empty()) {
            if (Found != Result.end())
                Result.erase(Found);
        } else if (Found != Result.end()) {
            Found->second = Version;
        } else {
            Result.emplace_back(Name, Version);
        }
    }
    return Result;
}

std::string TLibraryVersions::QueryProgram(const TVersions &AFiles)
{
    std::string Names;
    for (const auto &[Name, Version] : AFiles)
        Names += PythonText(Name) + ", ";
    // first[10:] drops the ten characters of "# Version:", and strip removes the spaces around the
    // rest. When AFiles is empty, the loop list is empty and the program prints nothing.
    return "def _vemto_version(name):\n"
           "    try:\n"
           "        with open(name) as f:\n"
           "            first = f.readline().strip()\n"
           "    except OSError:\n"
           "        return \"0\"\n"
           "    if first.startswith(\"# Version:\"):\n"
           "        return first[10:].strip()\n"
           "    return \"0\"\n"
           "for _vemto_name in ["
           + Names
           + "]:\n"
             "    print(\""
           + AnswerMark + "\" + _vemto_name + \"=\" + _vemto_version(_vemto_name))\n";
}

TLibraryVersions::TVersions TLibraryVersions::Answers(const std::string &AOutput)
{
    TVersions Result;
    for (const std::string &Line : SplitLines(AOutput)) {
        if (!Line.starts_with(AnswerMark))
            continue;
        const std::string Rest = Line.substr(std::string(AnswerMark).size());
        // Splitting at the last '=' keeps a name that contains '=': "@version a=b.py=1.2" gives
        // a=b.py and 1.2.
        const auto Equal = Rest.rfind('=');
        if (Equal != std::string::npos)
            Result.emplace_back(Rest.substr(0, Equal), Rest.substr(Equal + 1));
    }
    return Result;
}

std::vector<std::string> TLibraryVersions::Outdated(const TVersions &AExpected, const TVersions &AReported)
{
    std::vector<std::string> Result;
    for (const auto &Expected : AExpected) {
        const auto Found = std::find_if(AReported.begin(), AReported.end(),
                                        [&Expected](const auto &AEntry) { return AEntry.first == Expected.first; });
        if (Found == AReported.end() || Found->second != Expected.second)
            Result.push_back(Expected.first);
    }
    return Result;
}
