#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <string>

#include "web/JavaScript.h"

namespace {

constexpr int StartTimeOutMs = 60000;
constexpr int EndTimeOutMs = 15000;

std::string ProgramFolder()
{
  const QByteArray Folder = qgetenv("VEMTO_PROGRAM_DIR");
  return Folder.isEmpty() ? std::string(VEMTO_PROGRAM_DIR) : Folder.toStdString();
}

// The built desktop program run offscreen in its own temporary and data folders, with what it
// writes to standard error kept for the test.
class TProgram {
public:
  explicit TProgram(const QTemporaryDir &AFolder)
  {
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert("QT_QPA_PLATFORM", "offscreen");
    Environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    Environment.insert("TMPDIR", AFolder.path());
    Environment.insert("XDG_DATA_HOME", AFolder.path());
    Environment.insert("VEMTO_PROGRAM_DIR", QString::fromStdString(ProgramFolder()));
    FProcess.setProcessEnvironment(Environment);
    FProcess.setProgram(QString::fromStdString(ProgramFolder() + "/vemtocode"));
    FProcess.start();
  }
  ~TProgram()
  {
    if (FProcess.state() != QProcess::NotRunning) {
      FProcess.kill();
      FProcess.waitForFinished();
    }
  }
  // Reads standard error until a line holds AText; false when the program ended first.
  bool WaitForLine(const std::string &AText, int ATimeOutMs = StartTimeOutMs)
  {
    const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeOutMs);
    while (FErrors.find(AText) == std::string::npos) {
      if (FProcess.state() == QProcess::NotRunning || std::chrono::steady_clock::now() > End)
        return false;
      FProcess.waitForReadyRead(100);
      FErrors += FProcess.readAllStandardError().toStdString();
    }
    return true;
  }
  bool WaitForEnd(int ATimeOutMs = EndTimeOutMs)
  {
    const bool Ended = FProcess.waitForFinished(ATimeOutMs);
    FErrors += FProcess.readAllStandardError().toStdString();
    return Ended;
  }
  QProcess &Process() { return FProcess; }
  const std::string &Errors() const { return FErrors; }

private:
  QProcess FProcess;
  std::string FErrors;
};

class Program : public ::testing::Test {
protected:
  void TearDown() override { qputenv("TMPDIR", FOldTemp); }
  QTemporaryDir Folder;

private:
  QByteArray FOldTemp = qgetenv("TMPDIR");
};

TEST_F(Program, LoadsItsHomePageAndEndsOnRequest)
{
  ASSERT_TRUE(Folder.isValid());
  TProgram First(Folder);
  ASSERT_TRUE(First.WaitForLine("GoHome - ")) << First.Errors();

  // A second start in the same session ends at once and leaves the first one running.
  TProgram Second(Folder);
  ASSERT_TRUE(Second.WaitForEnd()) << Second.Errors();
  EXPECT_EQ(Second.Process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(Second.Process().exitCode(), 0);
  EXPECT_EQ(Second.Errors().find("GoHome"), std::string::npos) << Second.Errors();
  EXPECT_EQ(First.Process().state(), QProcess::Running);

  // Another process of the user reaches the running window over its local socket.
  qputenv("TMPDIR", Folder.path().toUtf8());
  EXPECT_TRUE(TJavaScript::SendToServer(TJavaScript::ServerName(),
                                        "{\"Code\":\"LoadURL\",\"URL\":\"connect_English.html\"}"));
  EXPECT_TRUE(First.WaitForLine("connect_English.html")) << First.Errors();

  // A termination request closes the window as its close button would.
  ::kill(static_cast<pid_t>(First.Process().processId()), SIGTERM);
  ASSERT_TRUE(First.WaitForEnd()) << First.Errors();
  EXPECT_EQ(First.Process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(First.Process().exitCode(), 0);

  // With the first one gone the program starts again.
  TProgram Third(Folder);
  EXPECT_TRUE(Third.WaitForLine("GoHome - ")) << Third.Errors();
}

} // namespace
