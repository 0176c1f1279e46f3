#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "core/Globals.h"

// A throw-away program folder holding board library folders; the program looks there while it lives.
class TBoardLibraryFolder
{
public:
    TBoardLibraryFolder()
        : FHadProgramDir(qEnvironmentVariableIsSet("VEMTO_PROGRAM_DIR")), FOldProgramDir(qgetenv("VEMTO_PROGRAM_DIR"))
    {
        qputenv("VEMTO_PROGRAM_DIR", (FFolder.path() + "/").toUtf8());
    }

    ~TBoardLibraryFolder()
    {
        if (FHadProgramDir)
            qputenv("VEMTO_PROGRAM_DIR", FOldProgramDir);
        else
            qunsetenv("VEMTO_PROGRAM_DIR");
        SetBoardType("Kiva");
        SetBoardVersion("");
    }

    // Creates the library folder of a board type and version, where the program expects it.
    std::string AddLibrary(const std::string &AType, const std::string &AVersion)
    {
        const std::string Folder = FFolder.path().toStdString() + "/common/py/" + AType + "/" + AVersion + "/";
        QDir().mkpath(QString::fromStdString(Folder));
        return Folder;
    }

    // Writes a file into the library folder of that type and version.
    void WriteFile(const std::string &AType, const std::string &AVersion, const std::string &AName,
                   const std::string &AText)
    {
        QFile File(QString::fromStdString(AddLibrary(AType, AVersion) + AName));
        File.open(QIODevice::WriteOnly);
        File.write(AText.data(), static_cast<qint64>(AText.size()));
    }

    // Selects the board whose library the updater reads.
    void UseBoard(const std::string &AType, const std::string &AVersion)
    {
        AddLibrary(AType, AVersion);
        SetBoardType(AType);
        SetBoardVersion(AVersion);
    }

private:
    QTemporaryDir FFolder;
    bool FHadProgramDir;
    QByteArray FOldProgramDir;
};
