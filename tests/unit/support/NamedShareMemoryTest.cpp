#include "support/NamedShareMemory.h"
#include "ChildRoles.h"
#include "common/DebugCapture.h"
#include "support/ZunaLibBase.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each test its own region names, so runs side by side never meet.
class SharedText : public ::testing::Test
{
protected:
    std::string Unique(const std::string &AName) const { return FPrefix + AName; }

    const std::string FPrefix = "test." + RandomText(10) + ".";
};

TEST_F(SharedText, NeverWrittenNameReadsEmptyAndSaysWhy)
{
    TDebugCapture Capture;
    EXPECT_EQ(TNamedShareMemory::Read(Unique("never")), "");
    EXPECT_EQ(Capture.Lines(), std::vector<std::string>{"[Zuna] [ERROR] OpenFileMapping = " + std::to_string(ENOENT)});
}

struct TTextCase {
    const char *Name;
    std::string Region;
    std::string Text;
};

void PrintTo(const TTextCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

const TTextCase TextCases[] = {
    {"Ascii", "editor.filename", "main.py"},
    {"Empty", "editor.text", ""},
    {"Program", "editor.text", "while True:\r\n    print('\xec\x95\x88\xeb\x85\x95')\r\n"},
    {"Surrogates", "svg.text", "<svg>\xf0\x9f\x98\x80</svg>"},
    {"NameWithSlashes", "../a/b c", "kept apart"},
    {"NameInKorean", "\xed\x8c\x8c\xec\x9d\xbc", "value"},
    {"FillsTheFirstRegion", "editor.text", std::string(16383, 'x')},
    {"OneUnitMore", "editor.text", std::string(16384, 'y')},
    {"OneMebibyte", "editor.text", std::string(1 << 20, 'z')},
    {"OneMebibyteMixed", "editor.text", PatternText((1 << 20) / 11 + 1)},
};

class SharedTextRoundTrip : public SharedText, public ::testing::WithParamInterface<TTextCase>
{};

TEST_P(SharedTextRoundTrip, ReadsBackWhatWasWritten)
{
    const std::string Name = Unique(GetParam().Region);
    ASSERT_TRUE(TNamedShareMemory::Write(Name, GetParam().Text));
    EXPECT_EQ(TNamedShareMemory::Read(Name), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Texts, SharedTextRoundTrip, ::testing::ValuesIn(TextCases),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(SharedText, ShorterTextAfterLongerLeavesNoTrace)
{
    const std::string Name = Unique("editor.text");
    for (const std::string &Text :
         {std::string(100000, 'L'), std::string(20000, 'M'), std::string("short"), std::string()}) {
        ASSERT_TRUE(TNamedShareMemory::Write(Name, Text));
        EXPECT_EQ(TNamedShareMemory::Read(Name), Text);
    }
}

// The platform refuses region names longer than a file name as invalid.
TEST_F(SharedText, NamesTooLongForThePlatformFailWithTheErrorCode)
{
    TDebugCapture Capture;
    const std::string Name = Unique(std::string(300, 'n'));
    EXPECT_FALSE(TNamedShareMemory::Write(Name, "lost"));
    EXPECT_EQ(TNamedShareMemory::Read(Name), "");
    const std::string Code = std::to_string(EINVAL);
    EXPECT_EQ(Capture.Lines(), (std::vector<std::string>{"[Zuna] [ERROR] CreateFileMapping = " + Code,
                                                         "[Zuna] [ERROR] OpenFileMapping = " + Code}));
}

// The region's name on this system, as the shared texts name theirs.
std::string SystemRegion(const std::string &AName)
{
    return "/vemto." + std::to_string(::geteuid()) + "." + qgetenv("VEMTO_SHARE_SCOPE").toStdString() + "." + AName;
}

// What this user writes only this user can open.
TEST_F(SharedText, RegionsAreTheirUsersOwn)
{
    const std::string Name = Unique("editor.text");
    ASSERT_TRUE(TNamedShareMemory::Write(Name, "secret work"));
    struct stat Info {};
    const int Handle = ::shm_open(SystemRegion(Name).c_str(), O_RDONLY, 0);
    ASSERT_GE(Handle, 0);
    ASSERT_EQ(::fstat(Handle, &Info), 0);
    ::close(Handle);
    EXPECT_EQ(Info.st_mode & 0777, 0600u);
    EXPECT_EQ(Info.st_uid, ::geteuid());
}

// A region another user made before the program started, open to everyone, is neither read
// (that user would put the editor's text in) nor written (that user would read the student's).
TEST_F(SharedText, ARegionAnotherUserOwnsIsRefused)
{
    const std::string Name = Unique("editor.text");
    const int Handle = ::shm_open(SystemRegion(Name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(Handle, 0);
    const bool Given = ::fchmod(Handle, 0666) == 0 && ::fchown(Handle, 65534, 65534) == 0;
    const std::string Planted = "p\0r\0i\0n\0t\0(\0'\0x\0'\0)\0";
    ::ftruncate(Handle, 4096);
    ::pwrite(Handle, Planted.data(), Planted.size(), 0);
    ::close(Handle);
    if (!Given) {
        ::shm_unlink(SystemRegion(Name).c_str());
        GTEST_SKIP() << "only the superuser can give a region to another user";
    }
    TDebugCapture Capture;
    EXPECT_EQ(TNamedShareMemory::Read(Name), "");
    EXPECT_FALSE(TNamedShareMemory::Write(Name, "the student's work"));
    const std::string Refused = "[Zuna] TNamedShareMemory - refused \"" + Name + "\": another user owns it";
    const std::string Code = "[Zuna] [ERROR] RegionOwner = " + std::to_string(EACCES);
    EXPECT_EQ(Capture.Lines(), (std::vector<std::string>{Refused, Code, Refused, Code}));
    std::string Bytes(Planted.size(), '\0');
    const int Again = ::shm_open(SystemRegion(Name).c_str(), O_RDONLY, 0);
    ASSERT_GE(Again, 0);
    EXPECT_EQ(::pread(Again, Bytes.data(), Bytes.size(), 0), static_cast<ssize_t>(Bytes.size()));
    ::close(Again);
    EXPECT_EQ(Bytes, Planted);
    ::shm_unlink(SystemRegion(Name).c_str());
}

struct TProcessCase {
    const char *Name;
    std::size_t Repeats;
};

void PrintTo(const TProcessCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class SharedTextAcrossProcesses : public SharedText, public ::testing::WithParamInterface<TProcessCase>
{};

TEST_P(SharedTextAcrossProcesses, WrittenHereIsReadThere)
{
    const std::string Name = Unique("editor.text");
    const std::string Text = PatternText(GetParam().Repeats);
    ASSERT_TRUE(TNamedShareMemory::Write(Name, Text));
    QProcess Reader;
    Reader.setProcessEnvironment(ChildEnvironment("share-read", QString::fromStdString(Name), 0));
    Reader.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(Reader.waitForFinished(120000));
    EXPECT_EQ(Reader.exitCode(), 0);
    EXPECT_TRUE(Reader.readAllStandardOutput().toStdString() == Text);
}

TEST_P(SharedTextAcrossProcesses, WrittenThereIsReadHereWhileTheWriterRuns)
{
    const std::string Name = Unique("svg.text");
    QProcess Writer;
    Writer.setProcessEnvironment(ChildEnvironment("share-write", QString::fromStdString(Name), GetParam().Repeats));
    Writer.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(Writer.waitForStarted(120000));
    while (!Writer.canReadLine())
        ASSERT_TRUE(Writer.waitForReadyRead(120000));
    ASSERT_EQ(Writer.readLine().trimmed().toStdString(), "ready");
    EXPECT_TRUE(TNamedShareMemory::Read(Name) == PatternText(GetParam().Repeats));
    Writer.closeWriteChannel();
    ASSERT_TRUE(Writer.waitForFinished(120000));
    EXPECT_EQ(TNamedShareMemory::Read(Name), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, SharedTextAcrossProcesses,
                         ::testing::Values(TProcessCase{"Short", 3}, TProcessCase{"OneMebibyte", (1 << 20) / 11 + 1}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

} // namespace
