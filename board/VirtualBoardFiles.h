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
    // Names of plain steps below a folder: relative, no empty, "." or ".." step, no backslash.
    static bool IsPlainPath(const QString &APath);

    const std::string &Folder() const { return FFolder; }
    // Every file and folder; folders are named with a trailing "/" and hold no bytes.
    std::map<QString, QByteArray> Load() const;
    // Each answers false (and changes nothing) for a name that is not a plain path, or when
    // the system refused.
    bool Write(const QString &AName, const QByteArray &AData) const;
    bool MakeFolder(const QString &AName) const;
    bool Remove(const QString &AName) const;

private:
    std::string FFolder;
};
