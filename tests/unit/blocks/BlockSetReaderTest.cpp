/*
 * Checks TBlockSetReader, which reads a block set from text or a file, keeps the sound definitions
 * and builds one message about every problem. Each case uses a fresh reader, calls ReadText or
 * ReadFile, then compares the sorted titles of Definitions() with Message(name). A
 * TBlockProgramFolder on the folder named by VEMTO_PROGRAM_DIR supplies the interface language
 * that the messages are written in.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>

#include "BlockProgramFolder.h"
#include "blocks/BlockSetReader.h"

namespace {

std::vector<std::string> TitlesOf(const TBlockSetReader &AReader)
{
    // Sorted, so the comparison ignores the order in which the reader keeps definitions.
    std::vector<std::string> Result;
    for (const TJsonData &Definition : AReader.Definitions())
        Result.push_back(Definition.Values("Title"));
    std::sort(Result.begin(), Result.end());
    return Result;
}

// A teacher's broken block sets: each problem is named with the block's number in the file and
// its title, and the sound blocks still load.
TEST(BlockSetReader, EachProblemIsNamedAndTheSoundBlocksLoad)
{
    TBlockProgramFolder Program("English", "Toru", VEMTO_PROGRAM_DIR "/");
    // A message starts with Problems when some blocks loaded and with Failed when none did. For
    // example, the Korean JSON error loads nothing and so uses Failed.
    const std::string Problems = "The block set \"set\" has problems (its other blocks are loaded): ";
    const std::string Failed = "The block set \"set\" could not be loaded: ";
    // Blocks are numbered from 1 in file order, with the title quoted when it was read. Types 2 to
    // 4 without Codes are left out. A statement without Codes, or a block without Title, still
    // loads with a note. Several problems are joined with "; ". JSON error columns count
    // characters.
    const struct {
        const char *Name;
        std::string Text;
        std::vector<std::string> Loaded;
        std::string Message;
    } Cases[] = {
        {"a sound set",
         R"j([{"Type":0,"Title":"Start","Codes":""},{"Type":1,"Title":"Say","Codes":"print(1)"}])j",
         {"Say", "Start"},
         ""},
        {"cut off inside a block",
         "[{\"Type\":0,\"Title\":\"Start\",\"Codes\":\"a = 1\"},\n {\"Type\":1,\"Title\":\"Blink\",\"Co",
         {"Start"},
         Problems + "block 2 \"Blink\": the file ends inside this block (it was cut off)"},
        {"cut off before the title",
         R"j([{"Type":1,"Title":"A","Codes":"a()"},{"Ty)j",
         {"A"},
         Problems + "block 2: the file ends inside this block (it was cut off)"},
        {"an unknown Type",
         R"j([{"Type":1,"Title":"A","Codes":"a()"},{"Type":9,"Title":"Odd","Codes":"b()"}])j",
         {"A"},
         Problems + "block 2 \"Odd\": unknown Type 9 (0 to 4 are known)"},
        {"a Type that is no number",
         R"j([{"Type":1,"Title":"A","Codes":"a()"},{"Type":"one","Title":"Odd","Codes":"b()"}])j",
         {"A"},
         Problems + "block 2 \"Odd\": unknown Type one (0 to 4 are known)"},
        {"no Type",
         R"j([{"Type":1,"Title":"A","Codes":"a()"},{"Title":"Typeless","Codes":"b()"}])j",
         {"A"},
         Problems + "block 2 \"Typeless\": no Type"},
        {"a loop without Codes",
         R"j([{"Type":1,"Title":"A","Codes":"a()"},{"Type":4,"Title":"Repeat"}])j",
         {"A"},
         Problems + "block 2 \"Repeat\": no Codes, so it was left out (a condition or a loop needs its first line)"},
        {"a condition with blank Codes",
         R"j([{"Type":1,"Title":"A","Codes":"a()"},{"Type":3,"Title":"Ask","Codes":"  "}])j",
         {"A"},
         Problems + "block 2 \"Ask\": no Codes, so it was left out (a condition or a loop needs its first line)"},
        {"a statement without Codes loads",
         R"j([{"Type":1,"Title":"Nothing"}])j",
         {"Nothing"},
         Problems + "block 1 \"Nothing\": no Codes"},
        {"no Title loads", R"j([{"Type":1,"Codes":"a()"}])j", {""}, Problems + "block 1: no Title"},
        {"a JSON error, with its line and column",
         "[\n  {\"Type\":1,\"Title\":\"A\",\"Codes\":\"a()\"},\n  {\"Type\":1,\"Title\":\"B\" \"Codes\":\"b()\"}\n]",
         {"A"},
         Problems + "block 2 \"B\": JSON error at line 3, column 25"},
        {"a JSON error after Korean text counts characters",
         "[{\"Type\":1,\"Title\":\"불 켜기\",\"Codes\":\"a()\",}]",
         {},
         Failed + "block 1 \"불 켜기\": JSON error at line 1, column 41"},
        {"several problems in file order",
         R"j([{"Type":7,"Title":"X","Codes":"x"},{"Type":1,"Title":"A","Codes":"a()"},{"Type":2,"Title":"If"}])j",
         {"A"},
         Problems
             + "block 1 \"X\": unknown Type 7 (0 to 4 are known); block 3 \"If\": no Codes, so it was left out (a "
               "condition or a loop needs its first line)"},
        {"nothing sound",
         R"j([{"Type":9,"Title":"X","Codes":"x"}])j",
         {},
         Failed + "block 1 \"X\": unknown Type 9 (0 to 4 are known)"},
        {"an empty file", "", {}, Failed + "the file holds no blocks"},
        {"text without blocks", "these are my notes", {}, Failed + "the file holds no blocks"},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TBlockSetReader Reader;
        Reader.ReadText(Case.Text);
        EXPECT_EQ(TitlesOf(Reader), Case.Loaded);
        // An empty message means nothing went wrong.
        EXPECT_EQ(Reader.Message("set"), Case.Message);
    }
}

TEST(BlockSetReader, TheMessageIsInTheInterfaceLanguage)
{
    TBlockProgramFolder Program("Korean", "Toru", VEMTO_PROGRAM_DIR "/");
    TBlockSetReader Reader;
    Reader.ReadText(R"j([{"Type":1,"Title":"켜기","Codes":"a()"},{"Type":9,"Title":"이상한 블록","Codes":"b()"}])j");
    EXPECT_EQ(Reader.Message("blink"), "블록 묶음 \"blink\"에 문제가 있습니다(나머지 블록은 불러왔습니다): 2번 블록 "
                                       "\"이상한 블록\": 알 수 없는 Type 9(0~4만 씁니다)");
}

// The size is judged before anything is read: a huge file is refused at once, whatever it holds.
TEST(BlockSetReader, FilesAreRefusedByTheirSizeAndTheirFolderState)
{
    TBlockProgramFolder Program("English", "Toru", VEMTO_PROGRAM_DIR "/");
    QTemporaryDir Folder;
    const std::string Block = R"j([{"Type":1,"Title":"A","Codes":"a()"}])j";
    // Writes one block, then resizes the file to exactly ASize bytes, filling the rest with zero
    // bytes.
    const auto Sized = [&](const char *AName, qint64 ASize) {
        const QString Path = Folder.filePath(AName);
        QFile File(Path);
        EXPECT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(Block.c_str());
        // The rest stays a hole in the file, so even 100 MB cost no disk.
        EXPECT_TRUE(File.resize(ASize));
        return Path.toStdString();
    };
    ASSERT_TRUE(QDir(Folder.path()).mkdir("folder.json"));
    const struct {
        const char *Name;
        std::string File;
        bool Found;
        std::size_t Loaded;
        std::string Message;
    } Cases[] = {
        {"exactly 1 MiB", Sized("limit.json", TBlockSetReader::MaxFileSize), true, 1, ""},
        {"one byte more", Sized("over.json", TBlockSetReader::MaxFileSize + 1), true, 0,
         "The block set \"set\" could not be loaded: the file is 1.0 MB, larger than a block set may be (1 MB)"},
        {"100 MB", Sized("huge.json", 100 * 1024 * 1024), true, 0,
         "The block set \"set\" could not be loaded: the file is 100.0 MB, larger than a block set may be (1 MB)"},
        {"no such file", Folder.filePath("missing.json").toStdString(), false, 0,
         "The block set \"set\" could not be loaded: there is no file "
             + Folder.filePath("missing.json").toStdString()},
        {"a folder in its place", Folder.filePath("folder.json").toStdString(), true, 0,
         "The block set \"set\" could not be loaded: the file " + Folder.filePath("folder.json").toStdString()
             + " cannot be read"},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TBlockSetReader Reader;
        // ReadFile returns whether anything exists at the path, so a folder counts as found but
        // cannot be read.
        EXPECT_EQ(Reader.ReadFile(Case.File), Case.Found);
        EXPECT_EQ(Reader.Definitions().size(), Case.Loaded);
        EXPECT_EQ(Reader.Message("set"), Case.Message);
    }
}

} // namespace
