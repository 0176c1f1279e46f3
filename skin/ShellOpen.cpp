#include "skin/ShellOpen.h"

#include "support/DebugTools.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <mutex>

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

void ShellOpen(const std::string &AFileName, const std::vector<std::string> &AArguments, const std::string &AFolder)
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
