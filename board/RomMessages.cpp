#include "board/RomMessages.h"

#include <algorithm>
#include <string_view>

#include "core/MultiLanguage.h"

namespace {

// The ROM and the firmware's crash report begin their lines with these words; the noise a board
// may send as it powers up is passed over. A line that only quotes them (a program printing
// them, its echo) does not begin with them.
bool Holds(const std::string &ALine, const char *AText)
{
    const auto Start = std::find_if(ALine.begin(), ALine.end(), [](unsigned char C) { return C > ' ' && C < 0x7F; });
    return std::string_view(ALine).substr(static_cast<std::size_t>(Start - ALine.begin())).starts_with(AText);
}

} // namespace

std::optional<std::string> TRomMessages::Explain(const std::string &ALine)
{
    if (Holds(ALine, "waiting for download"))
        return GetLanguageString("RomWaitingForDownload");
    if (Holds(ALine, "invalid header: 0xffffffff"))
        return GetLanguageString("RomNoFirmware");
    if (Holds(ALine, "Brownout detector was triggered"))
        return GetLanguageString("RomBrownout");
    if (Holds(ALine, "Guru Meditation Error"))
        return GetLanguageString("RomCrash");
    // The ROM names the cause of every start ("rst:0x10 (RTCWDT_RTC_RESET)"); one start is
    // wanted, one after another without a prompt is a loop, whatever the cause.
    if (!Holds(ALine, "rst:0x") || ++FRestarts < BootLoopRestarts || FLoopTold)
        return std::nullopt;
    FLoopTold = true;
    return GetLanguageString("RomBootLoop");
}

void TRomMessages::PromptSeen()
{
    FRestarts = 0;
    FLoopTold = false;
}
