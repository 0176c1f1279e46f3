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
    return GetLanguageString("PortNotNamed", "연결할 포트를 고르세요.");
  std::string Text;
  // A board inside the program has no cable to check: it says itself what stopped it.
  if (const TNamedPort *Named = FindNamedPort(APort))
    return Named->FailureText(ALastError);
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
