/*
 * Writes a file below the fixture's temporary program folder, making its parent folders first, and
 * fails the test when either step fails.
 */
#include "SettingsFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void TSettingsFixture::WriteProgramFile(const std::string &AName, const std::string &AText) const
{
    const QString Path = QString::fromStdString(ProgramDir() + AName);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Path).path()));
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(QByteArray::fromStdString(AText));
}
