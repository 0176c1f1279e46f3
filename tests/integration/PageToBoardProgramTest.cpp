#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <chrono>
#include <string>
#include <thread>

#include "ProgramProcess.h"
#include "common/BoardSimulator.h"

namespace {

constexpr int ToolTimeOutMs = 30000;
constexpr int BoardTimeOutMs = 60000;
// How long one posted run is given to leave its file on the board.
constexpr int RunWaitMs = 10000;

// Runs "vemto post AText" as another process of the same user and answers its exit code.
int Post(const QTemporaryDir &AFolder, const std::string &AText)
{
    QProcess Tool;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert("TMPDIR", AFolder.path());
    Tool.setProcessEnvironment(Environment);
    Tool.start(QString::fromStdString(TProgramProcess::ProgramFolder() + "/vemto"),
               {"post", QString::fromStdString(AText)});
    if (!Tool.waitForFinished(ToolTimeOutMs)) {
        Tool.kill();
        Tool.waitForFinished();
        return -1;
    }
    return Tool.exitStatus() == QProcess::NormalExit ? Tool.exitCode() : -1;
}

bool WaitForFlashFile(const TBoardSimulator &ABoard, const std::string &AName, const std::string &AText,
                      int ATimeOutMs = BoardTimeOutMs)
{
    const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeOutMs);
    while (!ABoard.FlashFileExists(AName) || ABoard.ReadFlashFile(AName) != AText) {
        if (std::chrono::steady_clock::now() > End)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Messages posted from the command line reach the board through the running program's link.
TEST(PageToBoardProgram, PostedMessagesReachTheBoard)
{
    QTemporaryDir Folder;
    ASSERT_TRUE(Folder.isValid());
    TBoardSimulator Board;
    ASSERT_TRUE(Board.Start()) << Board.ErrorText();
    TProgramProcess Program(Folder);
    ASSERT_TRUE(Program.WaitForLine("GoHome - ")) << Program.Errors();

    EXPECT_EQ(Post(Folder, "{\"Code\":\"VemtoCodeConnect\",\"Port\":\"" + Board.PortName() + "\"}"), 0);
    // The program's terminal cannot be read from outside, so the program leaves what it
    // prints in a file on the board's flash as well. A run that comes while the program is still
    // connecting is refused, as a page's would be (there is no board yet), so it is posted again
    // until the board has run it.
    const std::string Run = "{\"Code\":\"RunCode\",\"Source\":\"answer = str(6*7)\\nprint(answer)\\n"
                            "f = open('answer.txt', 'w')\\nf.write(answer)\\nf.close()\"}";
    bool Ran = false;
    for (int Try = 0; Try < BoardTimeOutMs / RunWaitMs && !Ran; ++Try) {
        EXPECT_EQ(Post(Folder, Run), 0);
        Ran = WaitForFlashFile(Board, "answer.txt", "42", RunWaitMs);
    }
    EXPECT_TRUE(Ran) << Program.Errors();

    Program.Terminate();
    EXPECT_TRUE(Program.WaitForEnd()) << Program.Errors();
    EXPECT_EQ(Program.Process().exitCode(), 0);
}

} // namespace
