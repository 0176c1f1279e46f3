#include "ChildRoles.h"

#include "support/DebugTools.h"
#include "support/NamedShareMemory.h"

#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>

std::string PatternText(std::size_t ARepeats)
{
    std::string Result;
    Result.reserve(ARepeats * 11);
    for (std::size_t Index = 0; Index < ARepeats; ++Index)
        Result += "A\xc3\xa9\xea\xb0\x80\xf0\x9f\x98\x80\n";
    return Result;
}

QProcessEnvironment ChildEnvironment(const QString &ARole, const QString &AName, std::size_t ARepeats)
{
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert("VEMTO_SUPPORT_ROLE", ARole);
    Environment.insert("VEMTO_SUPPORT_NAME", AName);
    Environment.insert("VEMTO_SUPPORT_REPEATS", QString::number(ARepeats));
    return Environment;
}

namespace {

std::string Variable(const char *AName)
{
    const char *Value = std::getenv(AName);
    return Value == nullptr ? std::string() : std::string(Value);
}

// Runs while the executable's modules start, so it also shows that the debug channel works
// from static initialisers.
const bool RoleDone = [] {
    const std::string Role = Variable("VEMTO_SUPPORT_ROLE");
    if (Role.empty())
        return false;
    const std::string Name = Variable("VEMTO_SUPPORT_NAME");
    const std::size_t Repeats = std::stoul("0" + Variable("VEMTO_SUPPORT_REPEATS"));
    if (Role == "log-then-exit") {
        for (std::size_t Index = 0; Index < Repeats; ++Index)
            DebugOutput("exit line " + std::to_string(Index));
    } else if (Role == "share-write") {
        std::cout << (TNamedShareMemory::Write(Name, PatternText(Repeats)) ? "ready" : "failed") << std::endl;
        std::cin.ignore(std::numeric_limits<std::streamsize>::max());
    } else if (Role == "share-read") {
        std::cout << TNamedShareMemory::Read(Name) << std::flush;
    }
    std::exit(0);
}();

} // namespace
