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
        return GetLanguageString("RomWaitingForDownload", "보드가 펌웨어를 기다리는 상태로 켜졌습니다(BOOT 버튼이 눌린 채였습니다). "
                                                          "BOOT 버튼을 놓고 EN 버튼을 한 번 누르세요.");
    if (Holds(ALine, "invalid header: 0xffffffff"))
        return GetLanguageString("RomNoFirmware", "보드에 마이크로파이썬이 없습니다. 선생님께 마이크로파이썬 설치를 부탁하세요.");
    if (Holds(ALine, "Brownout detector was triggered"))
        return GetLanguageString("RomBrownout", "보드의 전원이 약합니다. 다른 USB 포트나 다른 케이블에 꽂아 보세요.");
    if (Holds(ALine, "Guru Meditation Error"))
        return GetLanguageString("RomCrash", "보드의 프로그램이 멈춰서 보드가 다시 시작합니다.");
    // The ROM names the cause of every start ("rst:0x10 (RTCWDT_RTC_RESET)"); one start is
    // wanted, one after another without a prompt is a loop, whatever the cause.
    if (!Holds(ALine, "rst:0x") || ++FRestarts < BootLoopRestarts || FLoopTold)
        return std::nullopt;
    FLoopTold = true;
    return GetLanguageString("RomBootLoop", "보드가 계속 다시 시작합니다. boot.py나 main.py가 보드를 멈추게 하는지 보세요. "
                                            "멈추기를 누르거나 보드를 뺐다가 다시 꽂으세요.");
}

void TRomMessages::PromptSeen()
{
    FRestarts = 0;
    FLoopTold = false;
}
