#include "board/VemtoBoard.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "board/SerialPortInventory.h"
#include "support/DebugTools.h"
#include "support/ZunaLibBase.h"

namespace {

std::string JoinLines(const std::vector<std::string> &ALines)
{
  std::string Result;
  for (std::size_t Index = 0; Index < ALines.size(); ++Index)
    Result += (Index == 0 ? "" : "\n") + ALines[Index];
  return Result;
}

// Silicon Labs bridges are preferred; a CH340 is taken only when there is none.
const std::string *FindBridge(const std::vector<std::string> &ACaptions)
{
  auto Found = std::find_if(ACaptions.begin(), ACaptions.end(),
                            [](const std::string &ACaption) { return ACaption.starts_with("Silicon Labs CP210x"); });
  if (Found == ACaptions.end())
    Found = std::find_if(ACaptions.begin(), ACaptions.end(), [](const std::string &ACaption) {
      return ACaption.find("CH340") != std::string::npos;
    });
  return Found == ACaptions.end() ? nullptr : &*Found;
}

}

TVemtoBoard &TVemtoBoard::Obj()
{
  static TVemtoBoard Instance;
  return Instance;
}

TVemtoBoard::TVemtoBoard(std::unique_ptr<IPortInventory> AInventory) : FInventory(std::move(AInventory))
{
  if (!FInventory)
    FInventory = std::make_unique<TSerialPortInventory>();
}

std::string TVemtoBoard::GetPort()
{
  try {
    const std::vector<std::string> List = FInventory->Captions();
    DebugOutput(JoinLines(List));
    const std::string *Bridge = FindBridge(List);
    if (!Bridge)
      return "";
    std::string Port = TextBetween(*Bridge, "(", ")");
    if (!FInventory->CaseSensitiveNames())
      std::transform(Port.begin(), Port.end(), Port.begin(),
                     [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    return Port;
  } catch (const std::exception &E) {
    DebugOutput(std::string("TVemtoBoard.GetPort - ") + E.what());
    return "";
  }
}

std::vector<std::string> TVemtoBoard::Captions()
{
  return FInventory->Captions();
}
