/*
 * Keeps the board's flash as a folder on disk and charges it like a flash: each file is rounded up
 * to whole FlashBlock blocks and each folder takes one block. Write and MakeFolder refuse a change
 * that would take Used past FlashBytes. Names are checked before any path is built from them:
 * writing and making folders need a board name, removal a plain path. Load leaves symbolic links
 * out.
 */
#include "virtualboard/VirtualBoardFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include "core/Disk.h"
#include "support/DebugTools.h"

namespace {

qint64 Blocks(qint64 ABytes)
{
    // Rounds up to whole blocks: 0 bytes take 0, 1 byte and 4096 bytes take 4096, and 4097 bytes
    // take 8192.
    return (ABytes + TVirtualBoardFiles::FlashBlock - 1) / TVirtualBoardFiles::FlashBlock
           * TVirtualBoardFiles::FlashBlock;
}

} // namespace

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
    if (APath.isEmpty() || APath.contains('\\') || APath.contains(QChar(0)))
        return false;
    // Splitting on "/" gives an empty step for a leading, trailing or doubled slash, so "/etc",
    // "a/" and "a//b" all fail.
    for (const QString &Step : APath.split('/'))
        if (Step.isEmpty() || Step == "." || Step == "..")
            return false;
    return true;
}

bool TVirtualBoardFiles::IsBoardName(const QString &APath)
{
    // Matched step by step: a forbidden or control character anywhere, a blank or dot at the end,
    // or a Windows device name alone or before an extension, such as "nul" or "COM1.txt".
    static const QRegularExpression Unfit(R"([\\:*?"<>|\x00-\x1f]|[ .]$|^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\.|$))",
                                          QRegularExpression::CaseInsensitiveOption);
    if (!IsPlainPath(APath))
        return false;
    for (const QString &Step : APath.split('/'))
        if (Step.toUtf8().size() > 255 || Unfit.match(Step).hasMatch())
            return false;
    return true;
}

qint64 TVirtualBoardFiles::Used() const
{
    qint64 Used = 0;
    QDirIterator It(QString::fromStdString(FFolder), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (It.hasNext()) {
        It.next();
        // Hidden entries count too, and a folder takes one block whatever it holds.
        Used += It.fileInfo().isDir() ? FlashBlock : Blocks(It.fileInfo().size());
    }
    return Used;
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
        // Names are relative to the folder, as the page uses them; folders get a trailing "/" to
        // tell them apart from files.
        const QString Name = Root.relativeFilePath(Path);
        if (Info.isDir()) {
            Result[Name + "/"] = {};
            continue;
        }
        QFile File(Path);
        if (File.open(QIODevice::ReadOnly))
            Result[Name] = File.readAll();
        else
            DebugOutput("TVirtualBoardFiles.Load - cannot read " + Path.toStdString());
    }
    return Result;
}

bool TVirtualBoardFiles::Write(const QString &AName, const QByteArray &AData) const
{
    if (!IsBoardName(AName))
        return false;
    const QString Path = QString::fromStdString(FFolder) + AName;
    const QFileInfo Old(Path);
    // The file being replaced is not counted twice. With 4190208 bytes used, an old 100-byte file
    // counted as 4096 and 5000 new bytes counted as 8192, the total is 4190208 - 4096 + 8192 =
    // 4194304, exactly FlashBytes, so the write goes ahead.
    if (Used() - (Old.isFile() ? Blocks(Old.size()) : 0) + Blocks(AData.size()) > FlashBytes) {
        DebugOutput("TVirtualBoardFiles - the flash is full: " + AName.toStdString());
        return false;
    }
    QDir().mkpath(QFileInfo(Path).path());
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failed
    // write leaves the old file as it was.
    QSaveFile File(Path);
    return File.open(QIODevice::WriteOnly) && File.write(AData) == AData.size() && File.commit();
}

bool TVirtualBoardFiles::MakeFolder(const QString &AName) const
{
    if (!IsBoardName(AName))
        return false;
    const QString Path = QString::fromStdString(FFolder) + AName;
    // An existing folder is answered true without charging another block.
    if (QFileInfo(Path).isDir())
        return true;
    if (Used() + FlashBlock > FlashBytes) {
        DebugOutput("TVirtualBoardFiles - the flash is full: " + AName.toStdString());
        return false;
    }
    return QDir().mkpath(Path);
}

bool TVirtualBoardFiles::Remove(const QString &AName) const
{
    // Only a plain path is required here, not a board name, so the name cannot lead outside the
    // folder, yet any such name can be removed.
    if (!IsPlainPath(AName))
        return false;
    const QString Path = QString::fromStdString(FFolder) + AName;
    const QFileInfo Info(Path);
    // A real folder goes with all it holds. A link to a folder is not followed; QFile::remove
    // below removes the link itself.
    if (Info.isDir() && !Info.isSymLink())
        return QDir(Path).removeRecursively();
    // A name with nothing behind it counts as removed. A broken link does not exist yet is a link,
    // so it still goes to QFile::remove.
    return !Info.exists() && !Info.isSymLink() ? true : QFile::remove(Path);
}
