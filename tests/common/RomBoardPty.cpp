/*
 * Starts socat to join a new pseudo-terminal, linked at a path in a temporary folder, to
 * vemto_romboard, then opens that path and keeps the descriptor. Each failing step sets FProblem
 * and returns, leaving FHold at -1.
 */
#include "common/RomBoardPty.h"

#include <filesystem>

#include "common/Wait.h"

#include <fcntl.h>
#include <unistd.h>

TRomBoardPty::TRomBoardPty(const QStringList &AArguments)
{
    const QString Board = VEMTO_BINARY_DIR "/tests/vemto_romboard";
    if (!std::filesystem::exists(Board.toStdString())) {
        FProblem = "build the vemto_romboard target first";
        return;
    }
    FPort = FFolder.filePath("port").toStdString();
    FSocat.start("socat", {"pty,raw,echo=0,link=" + QString::fromStdString(FPort),
                           "EXEC:" + (QStringList{Board} + AArguments).join(' ') + ",pipes"});
    // The link appears only once socat is running, so the constructor polls for it for up to
    // StartTimeOutMs.
    if (!WaitUntil([&] { return std::filesystem::exists(FPort); }, StartTimeOutMs)) {
        FProblem = "socat made no pseudo-terminal";
        return;
    }
    FHold = ::open(FPort.c_str(), O_RDWR | O_NOCTTY);
    if (FHold < 0)
        FProblem = "the pseudo-terminal does not open";
}

TRomBoardPty::~TRomBoardPty()
{
    if (FHold >= 0)
        ::close(FHold);
    FSocat.terminate();
    FSocat.waitForFinished();
}
