#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "ProgramProcess.h"
#include "core/JavaScript.h"

namespace {

class Program : public ::testing::Test
{
protected:
    void TearDown() override { qputenv("TMPDIR", FOldTemp); }
    QTemporaryDir Folder;

private:
    QByteArray FOldTemp = qgetenv("TMPDIR");
};

TEST_F(Program, LoadsItsHomePageAndEndsOnRequest)
{
    ASSERT_TRUE(Folder.isValid());
    TProgramProcess First(Folder);
    ASSERT_TRUE(First.WaitForLine("GoHome - ")) << First.Errors();

    // A second start in the same session brings the running window to the front, ends at once
    // and leaves the first one running.
    TProgramProcess Second(Folder);
    ASSERT_TRUE(Second.WaitForEnd()) << Second.Errors();
    EXPECT_EQ(Second.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Second.Process().exitCode(), 0);
    EXPECT_EQ(Second.Errors().find("GoHome"), std::string::npos) << Second.Errors();
    EXPECT_NE(Second.Errors().find("VemtoCode - already running; its window was asked to the front"), std::string::npos)
        << Second.Errors();
    EXPECT_TRUE(First.WaitForLine("TSecondStart.rp_SecondStart - ")) << First.Errors();
    EXPECT_EQ(First.Process().state(), QProcess::Running);

    // Another process of the user reaches the running window over its local socket.
    qputenv("TMPDIR", Folder.path().toUtf8());
    EXPECT_TRUE(TJavaScript::SendToServer(TJavaScript::ServerName(),
                                          "{\"Code\":\"LoadURL\",\"URL\":\"connect_English.html\"}"));
    EXPECT_TRUE(First.WaitForLine("connect_English.html")) << First.Errors();

    // A termination request closes the window as its close button would.
    First.Terminate();
    ASSERT_TRUE(First.WaitForEnd()) << First.Errors();
    EXPECT_EQ(First.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(First.Process().exitCode(), 0);

    // With the first one gone the program starts again.
    TProgramProcess Third(Folder);
    EXPECT_TRUE(Third.WaitForLine("GoHome - ")) << Third.Errors();
}

// A lock file that another user left in the shared temporary folder does not keep the program
// from starting.
TEST_F(Program, StartsBesideAnotherUsersLockFile)
{
    ASSERT_TRUE(Folder.isValid());
    const QString Lock = Folder.filePath(QString("VemtoCode_1_8-%1").arg(::getuid()));
    QFile Foreign(Lock);
    ASSERT_TRUE(Foreign.open(QIODevice::WriteOnly));
    Foreign.close();
    constexpr uid_t Nobody = 65534;
    if (::chown(Lock.toLocal8Bit().constData(), Nobody, Nobody) != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    TProgramProcess Started(Folder);
    EXPECT_TRUE(Started.WaitForLine("GoHome - ")) << Started.Errors();
    EXPECT_NE(Started.Errors().find("TInstanceLock - "), std::string::npos) << Started.Errors();
}

// The browser's sandbox refuses the superuser; the program started from a root shell still
// shows its pages.
TEST_F(Program, StartsForTheSuperuser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the superuser's start needs root";
    ASSERT_TRUE(Folder.isValid());
    TProgramProcess Started(Folder, TProgramProcess::sbLeftToTheProgram);
    EXPECT_TRUE(Started.WaitForLine("GoHome - ")) << Started.Errors();
    EXPECT_NE(Started.Errors().find("started as root"), std::string::npos) << Started.Errors();
}

} // namespace
