#include "board/PortFailure.h"

#include "core/MultiLanguage.h"

#include <cerrno>
#include <cstdlib>
#include <initializer_list>

namespace {

// The platform's error number in the link's text, or 0 when it names none.
int ErrorNumber(const std::string &ALastError)
{
  const std::string Mark = "(Error: ";
  const auto At = ALastError.find(Mark);
  return At == std::string::npos ? 0 : std::atoi(ALastError.c_str() + At + Mark.size());
}

// Fills the "%s" places of a language text in order.
std::string Filled(std::string AText, std::initializer_list<std::string> AValues)
{
  std::string::size_type From = 0;
  for (const std::string &Value : AValues) {
    const auto At = AText.find("%s", From);
    if (At == std::string::npos)
      break;
    AText.replace(At, 2, Value);
    From = At + Value.size();
  }
  return AText;
}

} // namespace

std::string PortFailureText(const std::string &APort, const std::string &ALastError)
{
  if (APort.empty())
    return GetLanguageString("PortNotNamed", "연결할 포트를 고르세요.");
  switch (ErrorNumber(ALastError)) {
  case ENOENT:
  case ENODEV:
  case ENXIO:
    return Filled(GetLanguageString("PortNotFound", "%s 포트가 없습니다. 보드의 케이블을 확인하거나 다른 포트를 고르세요."),
                  {APort});
  case EBUSY:
    return Filled(GetLanguageString("PortBusy", "%s 포트를 다른 프로그램이 쓰고 있습니다. 그 프로그램을 닫고 다시 연결하세요."),
                  {APort});
  case EACCES:
  case EPERM:
    return Filled(GetLanguageString("PortDenied", "%s 포트를 열 권한이 없습니다. 컴퓨터 관리자에게 시리얼 포트 사용 권한을 받으세요."),
                  {APort});
  default:
    return Filled(GetLanguageString("PortFailed", "%s 포트를 열 수 없습니다. (%s)"), {APort, ALastError});
  }
}
