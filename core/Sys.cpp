/*
 * Standalone helpers over Qt and the standard library that share no state: leading blanks to tabs,
 * a local time as board clock text, the first usable adapter address, a 32-bit-on-64-bit check,
 * and a shell command run to completion.
 */
#include "core/Sys.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QSysInfo>
#include <QUrl>

#include "support/DebugTools.h"

std::string TabifyIndent(const std::string &ALine)
{
    size_t Groups = 0;
    // Only whole four-blank groups count: eight blanks then "x" give Groups 2 and two tabs before
    // "x", while six blanks give one tab and two blanks.
    while (ALine.compare(Groups * 4, 4, "    ") == 0)
        Groups++;
    return std::string(Groups, '\t') + ALine.substr(Groups * 4);
}

// The tuple is Python source for the board: a leading zero would make 08 and 09 invalid
// integer literals there, so the fields carry none.
std::string GetBoardDateTime(const QDateTime &ATime)
{
    return ATime.toString("(yyyy, M, d, 0, H, m, s, 0)").toStdString();
}

std::string GetBoardDateTime()
{
    return GetBoardDateTime(QDateTime::currentDateTime());
}

std::string GetMacAddress()
{
    for (const QNetworkInterface &Interface : QNetworkInterface::allInterfaces()) {
        if (Interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        // "AA:BB:CC:DD:EE:FF" becomes "aabbccddeeff"; adapters with no address, another length or
        // all zeros are skipped.
        const QString Address = Interface.hardwareAddress().remove(':').toLower();
        if (Address.size() == 12 && Address != "000000000000")
            return Address.toStdString();
    }
    return "";
}

bool IsWindows64()
{
    return QSysInfo::WordSize == 32 && QSysInfo::currentCpuArchitecture().contains("64");
}

std::string RunCommand(const std::string &ACommand, const std::string &AFolder)
{
    QProcess Process;
    Process.setProcessChannelMode(QProcess::MergedChannels);
    if (!AFolder.empty())
        Process.setWorkingDirectory(QString::fromStdString(AFolder));
#ifdef Q_OS_WIN
    Process.setNativeArguments("/C " + QString::fromStdString(ACommand));
    Process.start("cmd.exe", {});
#else
    Process.start("/bin/sh", {"-c", QString::fromStdString(ACommand)});
#endif
    if (!Process.waitForStarted(-1))
        return "";
    // Closing input lets a command that reads standard input see its end instead of waiting
    // forever.
    Process.closeWriteChannel();
    QByteArray Output;
    // No timeout: the loop ends only when no more output can come, and what arrives after the last
    // wait is read below.
    while (Process.waitForReadyRead(-1))
        Output += Process.readAll();
    Process.waitForFinished(-1);
    Output += Process.readAll();
    return Output.toStdString();
}
