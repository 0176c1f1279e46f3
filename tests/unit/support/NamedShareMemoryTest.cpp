#include "support/NamedShareMemory.h"
#include "ChildRoles.h"
#include "common/ChildProcess.h"
#include "common/DebugCapture.h"
#include "platform/SystemProcess.h"
#include "support/ZunaLibBase.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The system's codes for a region that is not there and for one that is refused.
#ifdef _WIN32
constexpr int MissingCode = ERROR_FILE_NOT_FOUND;
constexpr int RefusedCode = ERROR_ACCESS_DENIED;
#else
constexpr int MissingCode = ENOENT;
constexpr int RefusedCode = EACCES;
#endif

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
    EXPECT_EQ(Capture.Lines(),
              std::vector<std::string>{"[Zuna] [ERROR] OpenFileMapping = " + std::to_string(MissingCode)});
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
    {"LeadingByteOrderMark", "editor.text", "\xef\xbb\xbfprint(1)"},
    {"LeadingSwappedByteOrderMark", "editor.text", "\xef\xbf\xbeprint(1)"},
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

// The region's name on this system, as the shared texts name theirs.
std::string SystemRegion(const std::string &AName)
{
    return "vemto." + std::to_string(CurrentUserId()) + "." + std::getenv("VEMTO_SHARE_SCOPE") + "." + AName;
}

// What another user put in a region: print('x') as the shared texts hold it.
const std::string Planted("p\0r\0i\0n\0t\0(\0'\0x\0'\0)\0", 20);

// A region another user owns is neither read nor written, and each time the debug output says so.
void ExpectRefused(const std::string &AName)
{
    TDebugCapture Capture;
    EXPECT_EQ(TNamedShareMemory::Read(AName), "");
    EXPECT_FALSE(TNamedShareMemory::Write(AName, "the student's work"));
    const std::string Refused = "[Zuna] TNamedShareMemory - refused \"" + AName + "\": another user owns it";
    const std::string Code = "[Zuna] [ERROR] RegionOwner = " + std::to_string(RefusedCode);
    EXPECT_EQ(Capture.Lines(), (std::vector<std::string>{Refused, Code, Refused, Code}));
}

#ifndef _WIN32

// The platform refuses region names longer than a file name as invalid (Windows takes names as
// long as a text a name can hold).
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

// What this user writes only this user can open.
TEST_F(SharedText, RegionsAreTheirUsersOwn)
{
    const std::string Name = Unique("editor.text");
    ASSERT_TRUE(TNamedShareMemory::Write(Name, "secret work"));
    struct stat Info {};
    const int Handle = ::shm_open(("/" + SystemRegion(Name)).c_str(), O_RDONLY, 0);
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
    const int Handle = ::shm_open(("/" + SystemRegion(Name)).c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(Handle, 0);
    const bool Given = ::fchmod(Handle, 0666) == 0 && ::fchown(Handle, 65534, 65534) == 0;
    ::ftruncate(Handle, 4096);
    ::pwrite(Handle, Planted.data(), Planted.size(), 0);
    ::close(Handle);
    if (!Given) {
        ::shm_unlink(("/" + SystemRegion(Name)).c_str());
        GTEST_SKIP() << "only the superuser can give a region to another user";
    }
    ExpectRefused(Name);
    std::string Bytes(Planted.size(), '\0');
    const int Again = ::shm_open(("/" + SystemRegion(Name)).c_str(), O_RDONLY, 0);
    ASSERT_GE(Again, 0);
    EXPECT_EQ(::pread(Again, Bytes.data(), Bytes.size(), 0), static_cast<ssize_t>(Bytes.size()));
    ::close(Again);
    EXPECT_EQ(Bytes, Planted);
    ::shm_unlink(("/" + SystemRegion(Name)).c_str());
}

#else

// A security descriptor made from its text form, freed with the object.
class TDescriptor
{
public:
    explicit TDescriptor(const std::wstring &AText)
    {
        ConvertStringSecurityDescriptorToSecurityDescriptorW(AText.c_str(), SDDL_REVISION_1, &FDescriptor, nullptr);
    }
    ~TDescriptor() { LocalFree(FDescriptor); }
    TDescriptor(const TDescriptor &) = delete;
    TDescriptor &operator=(const TDescriptor &) = delete;
    PSECURITY_DESCRIPTOR Get() const { return FDescriptor; }

private:
    PSECURITY_DESCRIPTOR FDescriptor = nullptr;
};

std::wstring WideName(const std::string &AName)
{
    return std::wstring(AName.begin(), AName.end());
}

// The user this process runs for.
std::string UserSid()
{
    HANDLE Token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &Token);
    DWORD Size = 0;
    GetTokenInformation(Token, TokenUser, nullptr, 0, &Size);
    std::string User(Size, '\0');
    GetTokenInformation(Token, TokenUser, User.data(), Size, &Size);
    CloseHandle(Token);
    return User;
}

// What this user writes belongs to this user, and only this user is let in.
TEST_F(SharedText, RegionsAreTheirUsersOwn)
{
    const std::string Name = Unique("editor.text");
    ASSERT_TRUE(TNamedShareMemory::Write(Name, "secret work"));
    HANDLE Region = OpenFileMappingW(READ_CONTROL, FALSE, WideName(SystemRegion(Name)).c_str());
    ASSERT_NE(Region, nullptr);
    PSID Owner = nullptr;
    PACL Access = nullptr;
    PSECURITY_DESCRIPTOR Descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(Region, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &Owner,
                              nullptr, &Access, nullptr, &Descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(Region);
    std::string User = UserSid();
    PSID Self = reinterpret_cast<TOKEN_USER *>(User.data())->User.Sid;
    EXPECT_TRUE(EqualSid(Owner, Self));
    ASSERT_NE(Access, nullptr);
    ASSERT_EQ(Access->AceCount, 1);
    ACCESS_ALLOWED_ACE *Entry = nullptr;
    ASSERT_TRUE(GetAce(Access, 0, reinterpret_cast<void **>(&Entry)));
    EXPECT_EQ(Entry->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_TRUE(EqualSid(reinterpret_cast<PSID>(&Entry->SidStart), Self));
    LocalFree(Descriptor);
}

// A region that the administrators made before the program started, open to everyone, is
// neither read (they would put the editor's text in) nor written (they would read the
// student's).
TEST_F(SharedText, ARegionAnotherUserOwnsIsRefused)
{
    const std::string Name = Unique("editor.text");
    const TDescriptor Everyone(L"O:BAD:(A;;GA;;;WD)");
    SECURITY_ATTRIBUTES Attributes{sizeof(SECURITY_ATTRIBUTES), Everyone.Get(), FALSE};
    HANDLE Region = CreateFileMappingW(INVALID_HANDLE_VALUE, &Attributes, PAGE_READWRITE, 0, 4096,
                                       WideName(SystemRegion(Name)).c_str());
    if (Region == nullptr)
        GTEST_SKIP() << "only an elevated process can give a region to the administrators";
    char *View = static_cast<char *>(MapViewOfFile(Region, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(View, nullptr);
    std::copy(Planted.begin(), Planted.end(), View);
    ExpectRefused(Name);
    EXPECT_EQ(std::string(View, Planted.size()), Planted);
    UnmapViewOfFile(View);
    CloseHandle(Region);
}

#endif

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
    TChildProcess Reader(ChildEnvironment("share-read", Name));
    ASSERT_TRUE(Reader.Started());
    EXPECT_EQ(Reader.Wait(), 0);
    EXPECT_TRUE(Reader.Output() == Text);
}

TEST_P(SharedTextAcrossProcesses, WrittenThereIsReadHereWhileTheWriterRuns)
{
    const std::string Name = Unique("svg.text");
    TChildProcess Writer(ChildEnvironment("share-write", Name, GetParam().Repeats));
    ASSERT_TRUE(Writer.Started());
    ASSERT_TRUE(Writer.WaitForOutput("ready\n")) << Writer.Output();
    EXPECT_TRUE(TNamedShareMemory::Read(Name) == PatternText(GetParam().Repeats));
    Writer.CloseInput();
    EXPECT_EQ(Writer.Wait(), 0);
    EXPECT_EQ(TNamedShareMemory::Read(Name), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, SharedTextAcrossProcesses,
                         ::testing::Values(TProcessCase{"Short", 3}, TProcessCase{"OneMebibyte", (1 << 20) / 11 + 1}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

} // namespace
