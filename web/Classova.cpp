/*
 * Holds one login state behind a mutex, read from the platform's line-based result text.
 */
#include "web/Classova.h"

#include <algorithm>

#include "support/DebugTools.h"
#include "support/ZunaLibBase.h"

namespace {

std::string JoinLines(const std::vector<std::string> &ALines)
{
    std::string text;
    for (const std::string &line : ALines)
        text += line + "\r\n";
    return text;
}

std::string LowerCase(std::string AText)
{
    // Only ASCII capitals are lowered; every other byte, UTF-8 included, stays as it is.
    std::transform(AText.begin(), AText.end(), AText.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return AText;
}

} // namespace

TClassova &TClassova::Obj()
{
    static TClassova instance;
    return instance;
}

void TClassova::SetLoginResult(const std::string &AResult)
{
    DebugOutput("SetLoginResult: " + AResult);

    std::lock_guard<std::mutex> guard(FLock);
    FResult = SplitLines(AResult);
    // The lines are joined with "\r\n", so a match must lie within one line.
    FLogined = JoinLines(FResult).find("status:000") != std::string::npos;
    FUserID.clear();
    FUserLevel.clear();
    FCodes.clear();

    // Only the first line holding "ID:" is read for the fields; without one, the fields stay
    // empty.
    const auto line = std::find_if(FResult.begin(), FResult.end(),
                                   [](const std::string &ALine) { return ALine.find("ID:") != std::string::npos; });
    if (line == FResult.end())
        return;

    // Fields are "name:value" pieces between "|"; as name=value pairs the first "=" splits them.
    std::string fields = *line;
    // Every colon becomes "=", those inside values as well, and a value keeps all that follows the
    // first "=".
    std::replace(fields.begin(), fields.end(), ':', '=');
    // Quoted items may hold "|", so the count of separators only bounds the number of items.
    const int bound = static_cast<int>(std::count(fields.begin(), fields.end(), '|'));
    // n separators give at most n + 1 items, so indexes 0 to n cover them all.
    for (int index = 0; index <= bound; ++index) {
        const std::string item = DelimitedItem(fields, '|', index);
        const size_t equals = item.find('=');
        if (equals == std::string::npos)
            continue;
        // Names are compared in lower case: "ID:42|Access Level:3" sets FUserID to "42" and
        // FUserLevel to "3".
        const std::string name = LowerCase(item.substr(0, equals));
        const std::string value = item.substr(equals + 1);
        if (name == "id")
            FUserID = value;
        else if (name == "access level")
            FUserLevel = value;
        else if (name == "access subject code")
            FCodes = value;
    }
}

void TClassova::Logout()
{
    std::lock_guard<std::mutex> guard(FLock);
    FLogined = false;
    FUserID.clear();
    FUserLevel.clear();
    FCodes.clear();
}

std::string TClassova::Text() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return JoinLines(FResult);
}

bool TClassova::IsLogined() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FLogined;
}

std::string TClassova::UserID() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FUserID;
}

std::string TClassova::UserLevel() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FUserLevel;
}

std::string TClassova::Codes() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FCodes;
}
