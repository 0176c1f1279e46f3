#include "board/PortFailure.h"

#include "board/VirtualBoard.h"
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

// Why the virtual board did not start, in the interface language. The link's text for it is
// English meant for the debug output; a text not known here comes from the board's page, whose
// MicroPython stopped.
std::string VirtualBoardReason(const std::string &ALastError)
{
  const struct {
    std::vector<const char *> Parts;
    const char *Key;
    const char *Default;
  } Reasons[] = {
      {{PortNoAnswer}, "VirtualNoAnswer", "보드가 대답하지 않습니다"},
      {{"is in use"}, "VirtualInUse", "이미 쓰고 있습니다"},
      {{"runs only in the desktop program", "files are missing", "no free local port"},
       "VirtualNotReady",
       "이 프로그램 폴더에서는 가상 보드를 준비할 수 없습니다"},
  };
  for (const auto &Reason : Reasons)
    for (const char *Part : Reason.Parts)
      if (ALastError.find(Part) != std::string::npos)
        return GetLanguageString(Reason.Key, Reason.Default);
  DebugOutput("PortFailureText - the virtual board stopped: " + ALastError);
  return GetLanguageString("VirtualStopped", "가상 보드의 마이크로파이썬이 멈췄습니다");
}

} // namespace

std::string PortFailureText(const std::string &APort, const std::string &ALastError)
{
  if (APort.empty())
    return GetLanguageString("PortNotNamed", "연결할 포트를 고르세요.");
  std::string Text;
  // The virtual board has no cable to check: what stopped it is all there is to say.
  if (TVirtualBoard::IsVirtualPort(APort))
    return FillPlaces(GetLanguageString("VirtualBoardFailed", "가상 보드를 시작할 수 없습니다. (%s)"),
                      {VirtualBoardReason(ALastError)});
  if (ALastError == PortNoAnswer)
    return FillPlaces(GetLanguageString("PortSilent", "%s 포트에서 보드가 대답하지 않습니다. 보드의 케이블을 확인하거나 다른 포트를 고르세요."),
                      {APort});
  switch (ErrorNumber(ALastError)) {
  case ENOENT:
  case ENODEV:
  case ENXIO:
    Text = GetLanguageString("PortNotFound", "%s 포트가 없습니다. 보드의 케이블을 확인하거나 다른 포트를 고르세요.");
    break;
  case EBUSY:
    Text = GetLanguageString("PortBusy", "%s 포트를 다른 프로그램이 쓰고 있습니다. 그 프로그램을 닫고 다시 연결하세요.");
    break;
  case EACCES:
  case EPERM:
    Text = GetLanguageString("PortDenied", "%s 포트를 열 권한이 없습니다. 컴퓨터 관리자에게 시리얼 포트 사용 권한을 받으세요.");
    break;
  default:
    Text = GetLanguageString("PortFailed", "%s 포트를 열 수 없습니다. (%s)");
  }
  return FillPlaces(Text, {APort, ALastError});
}
