/*
 * Keeps the flag that the driver installer ran as an ini value in the "VemtoCode" subfolder of the
 * common application data folder.
 */
#include "core/Option.h"

#include "core/Disk.h"

std::string TOption::DriverFlagFile()
{
    return GetCommonAppDataFolder() + "VemtoCode/VemtoCode.ini";
}

bool TOption::IsDriverInstalled() const
{
    // Only the exact text "installed" counts as true.
    return ReadIniStr(DriverFlagFile(), "Etc", "Driver", "") == "installed";
}

void TOption::SetIsDriverInstalled(bool AValue)
{
    if (!AValue)
        return;
    ForceDirectories(GetCommonAppDataFolder() + "VemtoCode/");
    WriteIniStr(DriverFlagFile(), "Etc", "Driver", "installed");
}
