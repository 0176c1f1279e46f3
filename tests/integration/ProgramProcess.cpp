/*
 * Starts the built desktop program offscreen as a child process, with its temporary and data
 * folders set to the test's folder. Its standard error is collected into FErrors by WaitForLine
 * and WaitForEnd, so tests can look for log lines and show them on failure. Terminate sends
 * SIGTERM instead of killing the process; the destructor kills whatever is still running.
 */
#include "ProgramProcess.h"

#include <QProcessEnvironment>
#include <chrono>
#include <csignal>

TProgramProcess::TProgramProcess(const QTemporaryDir &AFolder, TSandbox ASandbox)
{
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert("QT_QPA_PLATFORM", "offscreen");
    if (ASandbox == sbSwitchedOff)
        Environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    else
        Environment.remove("QTWEBENGINE_DISABLE_SANDBOX");
    // Instances started on the same folder share TMPDIR, and this is how a second start finds the
    // first.
    Environment.insert("TMPDIR", AFolder.path());
    Environment.insert("XDG_DATA_HOME", AFolder.path());
    Environment.insert("VEMTO_PROGRAM_DIR", QString::fromStdString(ProgramFolder()));
    FProcess.setProcessEnvironment(Environment);
    FProcess.setProgram(QString::fromStdString(ProgramFolder() + "/vemtocode"));
    FProcess.start();
}

TProgramProcess::~TProgramProcess()
{
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished();
    }
}

std::string TProgramProcess::ProgramFolder()
{
    const QByteArray Folder = qgetenv("VEMTO_PROGRAM_DIR");
    // An empty variable counts as unset, so the build's folder is used.
    return Folder.isEmpty() ? std::string(VEMTO_PROGRAM_DIR) : Folder.toStdString();
}

bool TProgramProcess::WaitForLine(const std::string &AText, int ATimeOutMs)
{
    const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeOutMs);
    while (FErrors.find(AText) == std::string::npos) {
        if (FProcess.state() == QProcess::NotRunning || std::chrono::steady_clock::now() > End)
            return false;
        // The 100 ms wait lets the deadline and the process end be checked again between reads.
        // Output is appended, so a line split across two reads still matches.
        FProcess.waitForReadyRead(100);
        FErrors += FProcess.readAllStandardError().toStdString();
    }
    return true;
}

bool TProgramProcess::WaitForEnd(int ATimeOutMs)
{
    const bool Ended = FProcess.waitForFinished(ATimeOutMs);
    // Reading after the end keeps the last lines in Errors.
    FErrors += FProcess.readAllStandardError().toStdString();
    return Ended;
}

void TProgramProcess::Terminate()
{
    ::kill(static_cast<pid_t>(FProcess.processId()), SIGTERM);
}
