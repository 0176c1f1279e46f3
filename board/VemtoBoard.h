#pragma once

#include <memory>
#include <string>
#include <vector>

#include "board/PortInventory.h"
#include "core/BoardState.h"

// Finds the serial port behind which the board's USB bridge sits.
class TVemtoBoard
{
public:
    static TVemtoBoard &Obj();

    // Without an inventory the system's serial ports are asked.
    explicit TVemtoBoard(std::unique_ptr<IPortInventory> AInventory = {});

    // The port of the first known bridge, or empty text when there is none.
    std::string GetPort();
    std::vector<std::string> Captions();
    // Every serial port, those behind a known USB bridge first (in the bridges' order of
    // preference, then by name), each other port after them by name.
    std::vector<TBoardState::TPort> Ports();
    // Whether the port is still there: listed by the system, or (for pseudo-terminals and other
    // ports no list shows) its device file exists.
    bool IsPresent(const std::string &APort);
    // What the system tells of the port (its USB ids); only the name for a port no list shows.
    IPortInventory::TPortInfo Info(const std::string &APort);
    // The port under which the device of AWas is there now: the same name, else the port of the
    // same USB serial number, else of the same USB vendor and product; empty when none is.
    std::string SamePort(const IPortInventory::TPortInfo &AWas);

private:
    std::unique_ptr<IPortInventory> FInventory;
};
