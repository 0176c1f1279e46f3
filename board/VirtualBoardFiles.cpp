/*
 * Keeps the virtual board's files in a folder on disk. Load reads the whole tree into a map keyed
 * by path relative to the folder. Write, MakeFolder and Remove change one entry at a time, by a
 * name that IsPlainPath has passed. Each path is the name appended to FFolder, which is why
 * FFolder must end with "/".
 */
#include "board/VirtualBoardFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "core/Disk.h"
#include "support/DebugTools.h"

TVirtualBoardFiles::TVirtualBoardFiles(std::string AFolder) : FFolder(std::move(AFolder))
{
    ForceDirectories(FFolder);
}

std::string TVirtualBoardFiles::UserFolder()
{
    return GetSettingsFolder() + "VirtualBoard/";
}

bool TVirtualBoardFiles::IsPlainPath(const QString &APath)
{
    // Splitting on '/' also catches a leading, trailing or doubled slash as an empty step. So
    // "/etc", "lib/" and "lib/../x" are refused.
    if (APath.isEmpty() || APath.contains('\\') || APath.contains(QChar(0)))
        return false;
    for (const QString &Step : APath.split('/'))
        if (Step.isEmpty() || Step == "." || Step == "..")
            return false;
    return true;
}

std::map<QString, QByteArray> TVirtualBoardFiles::Load() const
{
    std::map<QString, QByteArray> Result;
    const QDir Root(QString::fromStdString(FFolder));
    QDirIterator It(Root.path(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (It.hasNext()) {
        const QString Path = It.next();
        const QFileInfo Info = It.fileInfo();
        // A link could lead out of the folder; the board's flash has none.
        if (Info.isSymLink())
            continue;
        const QString Name = Root.relativeFilePath(Path);
        if (Info.isDir()) {
            // Folders get a trailing "/" key with no bytes.
            Result[Name + "/"] = {};
            continue;
        }
        QFile File(Path);
        // An unreadable file is logged and left out of the map.
        if (File.open(QIODevice::ReadOnly))
            Result[Name] = File.readAll();
        else
            DebugOutput("TVirtualBoardFiles.Load - cannot read " + Path.toStdString());
    }
    return Result;
}

bool TVirtualBoardFiles::Write(const QString &AName, const QByteArray &AData) const
{
    if (!IsPlainPath(AName))
        return false;
    const QString Path = QString::fromStdString(FFolder) + AName;
    // Parent folders are created first. QSaveFile writes to a temporary file, and only commit
    // replaces the old one, so a short or failed write leaves the earlier file intact.
    QDir().mkpath(QFileInfo(Path).path());
    QSaveFile File(Path);
    return File.open(QIODevice::WriteOnly) && File.write(AData) == AData.size() && File.commit();
}

bool TVirtualBoardFiles::MakeFolder(const QString &AName) const
{
    return IsPlainPath(AName) && QDir().mkpath(QString::fromStdString(FFolder) + AName);
}

bool TVirtualBoardFiles::Remove(const QString &AName) const
{
    if (!IsPlainPath(AName))
        return false;
    const QString Path = QString::fromStdString(FFolder) + AName;
    const QFileInfo Info(Path);
    // Only a real folder is removed with its contents; a link to a folder loses only the link.
    if (Info.isDir() && !Info.isSymLink())
        return QDir(Path).removeRecursively();
    // A name that does not exist counts as removed. A dangling link still exists as a link, so it
    // is removed.
    return !Info.exists() && !Info.isSymLink() ? true : QFile::remove(Path);
}
