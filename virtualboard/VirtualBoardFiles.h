#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <string>

// The virtual board's flash, kept as files in a folder of the user's own, so that what a student
// saved on the virtual board is there again the next time. Names come from programs the student
// runs, so every name is checked: a file never lands outside the folder.
class TVirtualBoardFiles
{
public:
    // AFolder ends with "/"; it is created when missing.
    explicit TVirtualBoardFiles(std::string AFolder);

    // The folder of the user who runs the program.
    static std::string UserFolder();
    // The board's flash: its size, and the block that every file and folder takes whole.
    static constexpr qint64 FlashBytes = 4 * 1024 * 1024;
    static constexpr qint64 FlashBlock = 4096;

    // Names of plain steps below a folder: relative, no empty, "." or ".." step, no backslash.
    static bool IsPlainPath(const QString &APath);
    // A plain path whose every step a folder of any system the program runs on can hold: at most
    // 255 bytes, none of \ : * ? " < > | or a control character, no blank or dot at its end,
    // and no device name of Windows (con, nul, com1, ...).
    static bool IsBoardName(const QString &APath);
    // The flash the files and folders take, in whole blocks.
    qint64 Used() const;

    const std::string &Folder() const { return FFolder; }
    // Every file and folder; folders are named with a trailing "/" and hold no bytes.
    std::map<QString, QByteArray> Load() const;
    // Each answers false (and changes nothing) for a name that is not a board name (Remove: a
    // plain path), for a file or folder the flash has no room for, or when the system refused.
    bool Write(const QString &AName, const QByteArray &AData) const;
    bool MakeFolder(const QString &AName) const;
    bool Remove(const QString &AName) const;

private:
    std::string FFolder;
};
