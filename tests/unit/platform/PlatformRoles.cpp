/*
 * Lets the test executable run as a helper child. RoleEnvironment builds the variable that names a
 * role, and a static initializer reads it at start-up, plays the role and exits with 0. With the
 * variable unset or empty, the tests run as usual.
 */
#include "PlatformRoles.h"

#include "platform/StandardStreams.h"
#include "platform/SystemProcess.h"

#include <cstdio>
#include <cstdlib>
#include <string>

std::map<std::string, std::string> RoleEnvironment(const std::string &ARole)
{
    return {{"VEMTO_PLATFORM_ROLE", ARole}};
}

namespace {

void CopyInput(int AToHandle)
{
    char Buffer[4096];
    // Reads until ReadSome gives 0 or less. A negative AToHandle drains the input without writing
    // it anywhere.
    for (long Count = ReadSome(StandardInputHandle(), Buffer, sizeof(Buffer)); Count > 0;
         Count = ReadSome(StandardInputHandle(), Buffer, sizeof(Buffer)))
        if (AToHandle >= 0)
            WriteAll(AToHandle, std::string_view(Buffer, static_cast<std::size_t>(Count)));
}

const bool RoleDone = [] {
    const char *Role = std::getenv("VEMTO_PLATFORM_ROLE");
    if (Role == nullptr || *Role == '\0')
        return false;
    const std::string Name = Role;
    if (Name == "echo-input") {
        CopyInput(StandardErrorHandle());
    } else if (Name == "silence") {
        const int Kept = SilenceStandardError();
        std::fputs("hidden\n", stderr);
        std::fflush(stderr);
        WriteAll(StandardErrorHandle(), "hidden too\n");
        // Kept is the handle SilenceStandardError returned and still reaches the real standard
        // error, so only "kept" is seen by the parent.
        WriteAll(Kept, "kept\n");
    } else if (Name == "user-id") {
        WriteAll(StandardErrorHandle(), std::to_string(CurrentUserId()));
    } else if (Name == "wait-input") {
        CopyInput(-1);
    }
    std::exit(0);
}();

} // namespace
