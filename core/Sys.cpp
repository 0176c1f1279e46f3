#include "core/Sys.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QSysInfo>
#include <QUrl>
#include <mutex>

#include "support/DebugTools.h"

namespace {

// Addresses go to the desktop's browser and only there: text with a scheme is never looked up
// as a file, so no address can name a program to start ("https://host/run" would otherwise be
// the relative path "https:/host/run"). Files and folders go to the desktop; programs, named by
// their full path, are started with their arguments.
void DesktopShellOpen(const std::string &AFileName, const std::vector<std::string> &AArguments,
                      const std::string &AFolder)
{
    const QString Name = QString::fromStdString(AFileName);
    if (Name.contains("://")) {
        const QUrl Url(Name, QUrl::StrictMode);
        const QString Scheme = Url.scheme().toLower();
        if (Url.isValid() && (Scheme == "http" || Scheme == "https") && !Url.host().isEmpty())
            QDesktopServices::openUrl(Url);
        else
            DebugOutput("ShellOpen - refused, only http and https addresses open: " + AFileName);
        return;
    }
    const QFileInfo Info(Name);
    if (Info.isAbsolute() && Info.isFile() && Info.isExecutable()) {
        QStringList Arguments;
        for (const std::string &Argument : AArguments)
            Arguments << QString::fromStdString(Argument);
        QProcess::startDetached(Info.absoluteFilePath(), Arguments, QString::fromStdString(AFolder));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(Info.absoluteFilePath()));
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
