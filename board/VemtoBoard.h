#pragma once

#include <memory>
#include <string>
#include <vector>

#include "board/PortInventory.h"

// Finds the serial port behind which the board's USB bridge sits.
class TVemtoBoard {
public:
  static TVemtoBoard &Obj();

  // Without an inventory the system's serial ports are asked.
  explicit TVemtoBoard(std::unique_ptr<IPortInventory> AInventory = {});

  // The port of the first known bridge, or empty text when there is none.
  std::string GetPort();
  std::vector<std::string> Captions();

private:
  std::unique_ptr<IPortInventory> FInventory;
};
