/*
 * Puts a program folder in force for the lifetime of a test. It points VEMTO_PROGRAM_DIR at the
 * folder and XDG_DATA_HOME at a private data folder, sets the command-line parameters, then
 * reloads settings, language strings and the board type. The constructor records whether each
 * variable was set, and its old value. The destructor restores or unsets each one, clears the
 * parameters and reloads with board type "Kiva". The environment and settings are process-wide, so
 * two instances alive at once overwrite each other.
 */
#include "BlockProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fstream>

#include "core/Globals.h"
#include "core/MultiLanguage.h"
#include "core/Para.h"

TBlockProgramFolder::TBlockProgramFolder(const std::string &ALanguage, const std::string &ABoardType,
                                         const std::string &AFolder)
    : FFolder(AFolder.empty() ? FTemporary.path().toStdString() + "/" : AFolder),
      FOldProgramDir(qgetenv("VEMTO_PROGRAM_DIR")), FOldDataHome(qgetenv("XDG_DATA_HOME")),
      FHadProgramDir(qEnvironmentVariableIsSet("VEMTO_PROGRAM_DIR")),
      FHadDataHome(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
{
    // A throw-away folder holds the language files, as every program folder does.
    if (AFolder.empty())
        for (const char *Language : {"English.ini", "Korean.ini"})
            QFile::copy(QString(VEMTO_SOURCE_DIR "/content/") + Language, QString::fromStdString(FFolder + Language));
    // The variables are set before the Load calls below, so those calls run with the new folders
    // in force.
    qputenv("VEMTO_PROGRAM_DIR", QByteArray::fromStdString(FFolder));
    // Window placements go to a folder of the test's own.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(FTemporary.path().toStdString() + "/data"));
    TPara::Obj().Assign({"VemtoCode", "Select", ALanguage});
    LoadSettings();
    LoadLanguageStrings();
    SetBoardType(ABoardType);
}

TBlockProgramFolder::~TBlockProgramFolder()
{
    for (const auto &[Name, Had, Old] : {std::tuple("VEMTO_PROGRAM_DIR", FHadProgramDir, FOldProgramDir),
                                         std::tuple("XDG_DATA_HOME", FHadDataHome, FOldDataHome)}) {
        if (Had)
            qputenv(Name, Old);
        else
            qunsetenv(Name);
    }
    // The parameters are cleared first, so the reloads that follow see no command line.
    TPara::Obj().Assign({});
    LoadSettings();
    LoadLanguageStrings();
    SetBoardType("Kiva");
}

void TBlockProgramFolder::Write(const std::string &AName, const std::string &AText) const
{
    const std::string Path = FFolder + AName;
    // mkpath creates every missing folder on the way, so names such as "a/b.json" work.
    QDir().mkpath(QFileInfo(QString::fromStdString(Path)).path());
    std::ofstream(Path, std::ios::binary) << AText;
}
