#pragma once

#include <QByteArray>
#include <QTemporaryDir>

#include <string>
#include <vector>

// Puts a program folder in force for a test, with the command line "VemtoCode Select
// <ALanguage>" (content from the folder itself) and the board type given; a throw-away folder
// with the shipped language files unless AFolder names one. Everything is put back when it goes.
class TBlockProgramFolder
{
public:
    explicit TBlockProgramFolder(const std::string &ALanguage = "English", const std::string &ABoardType = "Toru",
                                 const std::string &AFolder = "");
    ~TBlockProgramFolder();
    TBlockProgramFolder(const TBlockProgramFolder &) = delete;
    TBlockProgramFolder &operator=(const TBlockProgramFolder &) = delete;

    // The folder with a trailing "/".
    std::string Folder() const { return FFolder; }
    // Writes a file below the folder, making its folders.
    void Write(const std::string &AName, const std::string &AText) const;

private:
    QTemporaryDir FTemporary;
    std::string FFolder;
    QByteArray FOldProgramDir;
    QByteArray FOldDataHome;
    bool FHadProgramDir;
    bool FHadDataHome;
};
