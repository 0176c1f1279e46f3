#include "platform/InstanceLock.h"
#include "platform/SystemProcess.h"
#include "support/ZunaLibBase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// The lock is the system's, not the object's: a second lock of the same name is refused even
// within one process, and the name is free again once the holder is gone.
TEST(InstanceLock, OneHolderAtATimeAndFreeAgainAfterIt)
{
    const std::string Folder = std::filesystem::temp_directory_path().string() + "/";
    const std::string Name = "VemtoCodeTest_" + RandomText(10);
    auto First = std::make_unique<TInstanceLock>(Folder, Name);
    EXPECT_TRUE(First->Owned());
    EXPECT_FALSE(First->Unchecked());
    {
        const TInstanceLock Second(Folder, Name);
        EXPECT_FALSE(Second.Owned());
    }
    First.reset();
    const TInstanceLock Third(Folder, Name);
    EXPECT_TRUE(Third.Owned());
    // On POSIX systems the lock is a file of the user's own, which stays for the next start.
    std::error_code Ignored;
    std::filesystem::remove(Folder + Name + "-" + std::to_string(CurrentUserId()), Ignored);
}

} // namespace
