#pragma once

#include "core/Globals.h"
#include "core/Para.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Sets one environment variable for the life of the object and puts the old value back.
class TScopedEnv
{
public:
    TScopedEnv(const char *AName, const QByteArray &AValue)
        : FName(AName), FHad(qEnvironmentVariableIsSet(AName)), FOld(qgetenv(AName))
    {
        qputenv(AName, AValue);
    }
    ~TScopedEnv()
    {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }

private:
    const char *FName;
    bool FHad;
    QByteArray FOld;
};

// A fresh program folder and data folder per test, no command line, settings as loaded
// from nothing; everything is put back afterwards.
class TSettingsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FProgram.isValid());
        ASSERT_TRUE(FData.isValid());
        TPara::Obj().Assign({});
        SetBoardType("Kiva");
        LoadSettings();
    }
    void TearDown() override { TPara::Obj().Assign({}); }

    std::string ProgramDir() const { return FProgram.path().toStdString() + "/"; }
    std::string DataDir() const { return FData.path().toStdString() + "/"; }
    // Writes a file below the program folder, creating its folders.
    void WriteProgramFile(const std::string &AName, const std::string &AText) const;

private:
    QTemporaryDir FProgram;
    QTemporaryDir FData;
    TScopedEnv FProgramEnv{"VEMTO_PROGRAM_DIR", FProgram.path().toUtf8()};
    TScopedEnv FDataEnv{"XDG_DATA_HOME", FData.path().toUtf8()};
};
