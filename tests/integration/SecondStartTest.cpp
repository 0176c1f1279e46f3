#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

#include "ProgramProcess.h"

namespace {

// A student who starts the program again while it runs sees the running window come to the
// front; the second start ends at once and leaves the first one running.
TEST(SecondStart, BringsTheRunningWindowToTheFrontAndEndsAtOnce)
{
    QTemporaryDir Folder;
    ASSERT_TRUE(Folder.isValid());
    TProgramProcess First(Folder);
    ASSERT_TRUE(First.WaitForLine("GoHome - ")) << First.Errors();

    TProgramProcess Second(Folder);
    ASSERT_TRUE(Second.WaitForEnd()) << Second.Errors();
    EXPECT_EQ(Second.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Second.Process().exitCode(), 0);
    EXPECT_NE(Second.Errors().find("VemtoCode - already running; its window was asked to the front"), std::string::npos)
        << Second.Errors();
    EXPECT_TRUE(First.WaitForLine("TSecondStart.rp_SecondStart - ")) << First.Errors();
    EXPECT_EQ(First.Process().state(), QProcess::Running);

    First.Terminate();
    EXPECT_TRUE(First.WaitForEnd()) << First.Errors();
}

} // namespace
