/*
 * Builds the name an editor program is stored under from the student's answer, and checks a
 * finished name against three rules in a fixed order: empty stem first, then stray characters,
 * then a clash with the library's own files.
 */
#include "web/UploadName.h"

#include <algorithm>
#include <array>

#include "support/ZunaLibBase.h"

namespace {

const std::array<const char *, 4> LibraryFiles = {"boot.py", "disk.py", "vemto.py", "update.py"};

bool Allowed(char AChar)
{
    return (AChar >= 'a' && AChar <= 'z') || (AChar >= 'A' && AChar <= 'Z') || (AChar >= '0' && AChar <= '9')
           || AChar == '_' || AChar == '-' || AChar == '.';
}

} // namespace

std::string TUploadName::FromAnswer(const std::string &AAnswer)
{
    const std::string Name = Trim(AAnswer);
    if (Name.empty())
        return "";
    return TextBeforeLast(Name, ".") + ".py";
}

TUploadName::TProblem TUploadName::Check(const std::string &AFilename)
{
    const std::string Stem = TextBeforeLast(AFilename, ".");
    // An empty stem, as in ".py", also finds nothing here, so it counts as Empty.
    if (Stem.find_first_not_of(". ") == std::string::npos)
        return TProblem::Empty;
    if (!std::all_of(AFilename.begin(), AFilename.end(), Allowed))
        return TProblem::BadCharacters;
    // The match is exact and case-sensitive, so "Boot.py" passes.
    if (std::find(LibraryFiles.begin(), LibraryFiles.end(), AFilename) != LibraryFiles.end())
        return TProblem::LibraryFile;
    return TProblem::None;
}
