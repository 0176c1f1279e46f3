#pragma once

#include <string>
#include <vector>

// The platform's list of serial ports, each named by a caption that holds the port in parentheses.
class IPortInventory {
public:
  virtual ~IPortInventory() = default;

  virtual std::vector<std::string> Captions() = 0;
  // Whether two port names that differ only in letter case name different ports.
  virtual bool CaseSensitiveNames() const = 0;
};
