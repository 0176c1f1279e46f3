#include "core/Sys.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QSysInfo>
#include <QUrl>
#include <mutex>

namespace {

// Files, folders and addresses go to the desktop; programs are started with their arguments.
void DesktopShellOpen(const std::string &AFileName, const std::vector<std::string> &AArguments,
                      const std::string &AFolder)
{
    const QString Name = QString::fromStdString(AFileName);
    const QFileInfo Info(Name);
    if (Info.isFile() && Info.isExecutable()) {
        QStringList Arguments;
        for (const std::string &Argument : AArguments)
            Arguments << QString::fromStdString(Argument);
        QProcess::startDetached(Info.absoluteFilePath(), Arguments, QString::fromStdString(AFolder));
        return;
    }
    const QUrl Url = Name.contains("://") ? QUrl(Name) : QUrl::fromLocalFile(Info.absoluteFilePath());
    QDesktopServices::openUrl(Url);
}

std::mutex ShellOpenLock;
TShellOpenHandler ShellOpenHandler;

} // namespace

std::string TabifyIndent(const std::string &ALine)
{
    size_t Groups = 0;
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
    Process.closeWriteChannel();
    QByteArray Output;
    while (Process.waitForReadyRead(-1))
        Output += Process.readAll();
    Process.waitForFinished(-1);
    Output += Process.readAll();
    return Output.toStdString();
}

void ShellOpen(const std::string &AFileName, const std::vector<std::string> &AArguments,
               const std::string &AFolder)
{
    TShellOpenHandler Handler;
    {
        std::lock_guard<std::mutex> Lock(ShellOpenLock);
        Handler = ShellOpenHandler;
    }
    if (Handler)
        Handler(AFileName, AArguments, AFolder);
    else
        DesktopShellOpen(AFileName, AArguments, AFolder);
}

TShellOpenHandler SetShellOpenHandler(TShellOpenHandler AHandler)
{
    std::lock_guard<std::mutex> Lock(ShellOpenLock);
    std::swap(ShellOpenHandler, AHandler);
    return AHandler;
}
