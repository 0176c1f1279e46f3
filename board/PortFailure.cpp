#include "board/PortFailure.h"

#include "board/NamedPorts.h"
#include "core/MultiLanguage.h"
#include "support/DebugTools.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

// The platform's error number in the link's text, or 0 when it names none.
int ErrorNumber(const std::string &ALastError)
{
    const std::string Mark = "(Error: ";
    const auto At = ALastError.find(Mark);
    return At == std::string::npos ? 0 : std::atoi(ALastError.c_str() + At + Mark.size());
}

} // namespace

std::string PortFailureText(const std::string &APort, const std::string &ALastError)
{
    if (APort.empty())
        return GetLanguageString("PortNotNamed");
    std::string Text;
    // A board inside the program has no cable to check: it says itself what stopped it.
    if (const TNamedPort *Named = FindNamedPort(APort))
        return Named->FailureText(ALastError);
    if (ALastError == PortNoAnswer)
        return FillPlaces(GetLanguageString("PortSilent"), {APort});
    switch (ErrorNumber(ALastError)) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        Text = GetLanguageString("PortNotFound");
        break;
    case EBUSY:
        Text = GetLanguageString("PortBusy");
        break;
    case EACCES:
    case EPERM:
        Text = GetLanguageString("PortDenied");
        break;
    default:
        Text = GetLanguageString("PortFailed");
    }
    return FillPlaces(Text, {APort, ALastError});
}
