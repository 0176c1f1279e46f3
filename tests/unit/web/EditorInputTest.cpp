/*
 * Tests three helpers without a window. TUploadName turns a typed answer into a .py name and
 * refuses some names. TEditorFile reads a file's text exactly or says why it cannot.
 * TfmSimulation::PageAddress builds a simulation page path only from plain folder names. The files
 * are written into a QTemporaryDir, which is removed when each test ends.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "web/EditorFile.h"
#include "web/UploadName.h"
#include "web/fmSimulation.h"

namespace {

// Returns the path even when the open fails; the failed open is reported as a test failure.
std::string WriteFile(const QTemporaryDir &AFolder, const QString &AName, const QByteArray &ABytes)
{
    const QString Path = QDir(AFolder.path()).filePath(AName);
    QFile File(Path);
    EXPECT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(ABytes);
    return Path.toStdString();
}

} // namespace

// Only the last extension is replaced, so "my.game.v2" gives "my.game.py". Tabs, CR, LF and spaces
// around the answer are trimmed. For "...", the last dot's empty extension becomes "py", giving
// "...py". A blank answer gives an empty name.
TEST(UploadName, AnswerBecomesAPythonFileName)
{
    const struct {
        const char *Answer;
        const char *Name;
    } Cases[] = {
        {"blink.txt", "blink.py"},
        {"blink", "blink.py"},
        {"blink.py", "blink.py"},
        {"my.game.v2", "my.game.py"},
        {"  led  ", "led.py"},
        {"\tled.py\r\n", "led.py"},
        {"...", "...py"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(TUploadName::FromAnswer(Case.Answer), Case.Name) << "[" << Case.Answer << "]";
}

// ". .py" holds a space but comes back as Empty, so a stem of only dots and spaces is reported
// before any bad characters. Spaces, quotes, slashes, backslashes and non-ASCII letters are
// refused. So are the four library names.
TEST(UploadName, NamesTheBoardMustNotGetAreRefused)
{
    using TProblem = TUploadName::TProblem;
    const struct {
        const char *Name;
        TProblem Problem;
    } Cases[] = {
        {"blink.py", TProblem::None},
        {"Game_2-b.py", TProblem::None},
        {"...py", TProblem::Empty},
        {". .py", TProblem::Empty},
        {".py", TProblem::Empty},
        {"my prog.py", TProblem::BadCharacters},
        {"it's.py", TProblem::BadCharacters},
        {"say\"hi\".py", TProblem::BadCharacters},
        {"dir/x.py", TProblem::BadCharacters},
        {"dir\\x.py", TProblem::BadCharacters},
        {"보드.py", TProblem::BadCharacters},
        {"vemto.py", TProblem::LibraryFile},
        {"boot.py", TProblem::LibraryFile},
        {"update.py", TProblem::LibraryFile},
        {"disk.py", TProblem::LibraryFile},
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(TUploadName::Check(Case.Name), Case.Problem) << Case.Name;
}

// The text comes back byte for byte. CRLF and tabs are kept, no last line end is added, and UTF-8
// Korean and backslashes are kept. Only a leading UTF-8 byte order mark is dropped.
TEST(EditorFile, ReadsTheExactText)
{
    QTemporaryDir Folder;
    const struct {
        const char *Name;
        QByteArray Bytes;
        std::string Text;
    } Cases[] = {
        {"crlf.py", "a = 1\r\nb = 2\r\n", "a = 1\r\nb = 2\r\n"},
        {"no-last-end.py", "print(1)\n\tprint(2)", "print(1)\n\tprint(2)"},
        {"korean.py", "print(\"안녕 \\\" # \\\\\")\n", "print(\"안녕 \\\" # \\\\\")\n"},
        {"bom.py", "\xEF\xBB\xBFx = 1\n", "x = 1\n"},
        {"empty.py", "", ""},
    };
    for (const auto &Case : Cases) {
        const TEditorFile::TResult Result = TEditorFile::Read(WriteFile(Folder, Case.Name, Case.Bytes));
        EXPECT_EQ(Result.Problem, TEditorFile::TProblem::None) << Case.Name;
        EXPECT_EQ(Result.Text, Case.Text) << Case.Name;
    }
}

// Bytes that are not valid UTF-8 give NotText. This covers a Latin-1 é, a multibyte sequence cut
// short, and binary with a NUL. A missing path or a folder gives Missing.
TEST(EditorFile, SaysWhyAFileCannotBeEdited)
{
    QTemporaryDir Folder;
    using TProblem = TEditorFile::TProblem;
    EXPECT_EQ(TEditorFile::Read(WriteFile(Folder, "latin1.py", "caf\xE9\n")).Problem, TProblem::NotText);
    EXPECT_EQ(TEditorFile::Read(WriteFile(Folder, "cut.py", "\xEA\xB0")).Problem, TProblem::NotText);
    EXPECT_EQ(TEditorFile::Read(WriteFile(Folder, "binary.bin", QByteArray("PK\0\x03", 4))).Problem, TProblem::NotText);
    EXPECT_EQ(TEditorFile::Read(QDir(Folder.path()).filePath("missing.py").toStdString()).Problem, TProblem::Missing);
    EXPECT_EQ(TEditorFile::Read(Folder.path().toStdString()).Problem, TProblem::Missing) << "a folder";

    // A 50 MiB file is refused before anything of it is read; the limit itself still opens.
    const std::string Large = WriteFile(Folder, "large.py", "");
    // The file is only resized, never written, so TooLarge must come from the size alone.
    ASSERT_TRUE(QFile::resize(QString::fromStdString(Large), 50 * 1024 * 1024));
    EXPECT_EQ(TEditorFile::Read(Large).Problem, TProblem::TooLarge);
    // A file of exactly MaxSize bytes is read in full, so the limit itself is allowed.
    const std::string Limit = WriteFile(Folder, "limit.py", QByteArray(TEditorFile::MaxSize, 'x'));
    EXPECT_EQ(TEditorFile::Read(Limit).Text.size(), static_cast<std::size_t>(TEditorFile::MaxSize));
}

// Any name with "..", a slash, a backslash, a query, a drive colon, or nothing but blanks yields
// an empty address instead of a path.
TEST(SimulationPage, OnlyPlainFolderNamesMakeAnAddress)
{
    EXPECT_TRUE(TfmSimulation::PageAddress("Toru").ends_with("common/simulation/Toru/index.html"));
    EXPECT_TRUE(TfmSimulation::PageAddress("led_2-b").ends_with("common/simulation/led_2-b/index.html"));
    for (const char *Page : {"..", "../Toru", "Toru/..", "a/b", "a\\b", "", " ", "Toru?x=1", "C:"})
        EXPECT_EQ(TfmSimulation::PageAddress(Page), "") << Page;
}
