#pragma once

#include <string>

// The board's text the program's link told by its Output since the last call: the link is
// drained first, so that everything the board said until now is in it.
std::string TakeLinkOutput();
