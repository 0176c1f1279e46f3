#pragma once

#include <string>

// Persistent options of the installation: the flag that the serial driver installer ran,
// kept in the "VemtoCode" subfolder of the shared application data folder.
class TOption
{
public:
    bool IsDriverInstalled() const;
    // true writes "installed" under [Etc] Driver (creating the folder); false changes nothing.
    void SetIsDriverInstalled(bool AValue);

    static std::string DriverFlagFile();
};
