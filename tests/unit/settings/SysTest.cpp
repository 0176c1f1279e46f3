/*
 * Tests the system helpers: indent tabification, the board's date tuple, the adapter address, the
 * 64-bit check, command running and ShellOpen. Tests under TRunCommandTest use the settings
 * fixture, so each gets a fresh program folder to write scripts and files into. ShellOpen is
 * checked three ways: through a swappable handler, by running a real script, and by registering
 * TAddressRecorder as the desktop's handler for four URL schemes. TAddressRecorder registers in
 * its constructor and unregisters in its destructor. Its slot is named by string, so the class
 * needs Q_OBJECT and the moc include at the end.
 */
#include "SettingsFixture.h"

#include "common/Wait.h"
#include "core/Sys.h"
#include "skin/ShellOpen.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

TEST(TSysTest, TabifyIndentTurnsFullGroupsOfFourBlanksIntoTabs)
{
    // Only leading blanks change, and each full group of four becomes a tab. Six blanks give one
    // tab plus two blanks, three blanks stay, blanks after text stay, and twelve blanks give three
    // tabs.
    const std::pair<std::string, std::string> Cases[] = {
        {"        x", "\t\tx"}, {"      x", "\t  x"}, {"   x", "   x"}, {"x    y", "x    y"},
        {"\tx", "\tx"},         {"    ", "\t"},       {"", ""},         {"            ", "\t\t\t"}};
    for (const auto &[Line, Expected] : Cases)
        EXPECT_EQ(TabifyIndent(Line), Expected) << "[" << Line << "]";
}

TEST(TSysTest, BoardDateTimeIsTheBoardsTupleWithoutLeadingZeros)
{
    // 08 and 09 would be syntax errors in the board's Python.
    const std::pair<QDateTime, std::string> Cases[] = {
        {QDateTime(QDate(2021, 3, 7), QTime(9, 5, 0)), "(2021, 3, 7, 0, 9, 5, 0, 0)"},
        {QDateTime(QDate(2026, 8, 9), QTime(8, 9, 8)), "(2026, 8, 9, 0, 8, 9, 8, 0)"},
        {QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58)), "(1999, 12, 31, 0, 23, 59, 58, 0)"},
    };
    for (const auto &[Time, Expected] : Cases)
        EXPECT_EQ(GetBoardDateTime(Time), Expected);
    // Also checks the current time's shape: a four-digit year, month and day without a leading
    // zero, a fixed 0, then hour, minute and second as 0 or without a leading zero, and a final 0.
    const QRegularExpression Shape(R"(^\(\d{4}(, [1-9]\d?){2}, 0(, (0|[1-9]\d?)){3}, 0\)$)");
    EXPECT_TRUE(Shape.match(QString::fromStdString(GetBoardDateTime())).hasMatch());
}

TEST(TSysTest, MacAddressIsOneOfTheSystemsAdapters)
{
    const std::string Mac = GetMacAddress();
    QStringList Known;
    // Each adapter's address is read from sysfs with its colons removed, to match the form
    // GetMacAddress returns; loopback is skipped.
    for (const QString &Name : QDir("/sys/class/net").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile File("/sys/class/net/" + Name + "/address");
        if (Name != "lo" && File.open(QIODevice::ReadOnly))
            Known << QString::fromLatin1(File.readAll()).trimmed().remove(':');
    }
    // Adapters that report only zeros are dropped, so a machine left with none expects an empty
    // result.
    Known.removeAll("000000000000");
    if (Known.isEmpty())
        EXPECT_EQ(Mac, "");
    else
        EXPECT_TRUE(Known.contains(QString::fromStdString(Mac))) << Mac;
}

TEST(TSysTest, IsWindows64OnlyForA32BitProcess)
{
    // A 64-bit process always expects false; a 32-bit one expects true only when the CPU
    // architecture name contains 64.
    if (sizeof(void *) == 8)
        EXPECT_FALSE(IsWindows64());
    else
        EXPECT_EQ(IsWindows64(), QSysInfo::currentCpuArchitecture().contains("64"));
}

using TRunCommandTest = TSettingsFixture;

TEST_F(TRunCommandTest, OutputAndErrorsAreJoinedInTheGivenFolder)
{
    WriteProgramFile("here.txt", "content of here");
    struct TCase {
        std::string Command, Folder, Expected;
    };
    // Standard error joins the output in order, and an empty folder means the current one. pwd is
    // compared with the canonical path because the shell reports the folder with links resolved. A
    // failing exit with no output gives empty text, 100000 bytes check that long output comes back
    // whole, and the Korean text checks UTF-8 passes through.
    const TCase Cases[] = {
        {"echo one; echo two >&2; echo three", "", "one\ntwo\nthree\n"},
        {"cat here.txt", ProgramDir(), "content of here"},
        {"pwd", ProgramDir(), QDir(QString::fromStdString(ProgramDir())).canonicalPath().toStdString() + "\n"},
        {"exit 3", "", ""},
        {"head -c 100000 /dev/zero | tr '\\0' a", "", std::string(100000, 'a')},
        {"printf '한글'", "", "한글"},
    };
    for (const TCase &Case : Cases)
        EXPECT_EQ(RunCommand(Case.Command, Case.Folder), Case.Expected) << Case.Command;
}

TEST_F(TRunCommandTest, ACommandThatCannotStartGivesEmptyText)
{
    // A working folder that does not exist stops the process from starting.
    EXPECT_EQ(RunCommand("echo never", ProgramDir() + "no/such/folder"), "");
}

TEST(TShellOpenTest, AHandlerReceivesTheCallsAndCanBeRemoved)
{
    std::vector<std::string> Calls;
    // SetShellOpenHandler returns the handler it replaces, so putting Previous back hands ours to
    // Mine.
    const TShellOpenHandler Previous = SetShellOpenHandler(
        [&](const std::string &AFile, const std::vector<std::string> &AArguments, const std::string &AFolder) {
            std::string Call = AFile;
            for (const std::string &Argument : AArguments)
                Call += "|" + Argument;
            Calls.push_back(Call + "|" + AFolder);
        });
    ShellOpen("http://x/");
    ShellOpen("/opt/Downloader", {"-a b", "c"}, "/opt/");
    const TShellOpenHandler Mine = SetShellOpenHandler(Previous);
    EXPECT_EQ(Calls, (std::vector<std::string>{"http://x/|", "/opt/Downloader|-a b|c|/opt/"}));
    // The handler that was swapped out must still be callable after removal.
    ASSERT_TRUE(Mine);
    Mine("f", {"p"}, "d");
    EXPECT_EQ(Calls.back(), "f|p|d");
}

// Each argument reaches the program whole: no shell reads it and nothing splits it into words.
TEST_F(TRunCommandTest, ShellOpenStartsAProgramWithItsArgumentsAsTheyStandInItsFolder)
{
    // The script writes each argument on its own line into ran.txt in its working folder, so one
    // file proves both the argument split and the folder.
    WriteProgramFile("tool", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(pwd)/ran.txt\"\n");
    // Owner execute permission is needed for the script to start at all.
    QFile::setPermissions(QString::fromStdString(ProgramDir() + "tool"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ShellOpen(ProgramDir() + "tool", {"first", "second word -x=1", "\"$HOME\" `id`; rm"}, ProgramDir());
    QFile Ran(QString::fromStdString(ProgramDir() + "ran.txt"));
    // The file is polled for up to ten seconds, since the test does not count on ShellOpen waiting
    // for the program.
    ASSERT_TRUE(WaitUntil([&] { return Ran.exists() && Ran.size() > 0; }, 10000));
    ASSERT_TRUE(Ran.open(QIODevice::ReadOnly));
    EXPECT_EQ(Ran.readAll().toStdString(), "first\nsecond word -x=1\n\"$HOME\" `id`; rm\n");
}

// Records the addresses the desktop is asked to open, in place of its browser.
class TAddressRecorder : public QObject
{
    Q_OBJECT

public:
    TAddressRecorder()
    {
        // The slot is named as a string, so Open must stay a public slot with this exact name.
        for (const char *Scheme : {"http", "https", "file", "javascript"})
            QDesktopServices::setUrlHandler(Scheme, this, "Open");
    }
    ~TAddressRecorder() override
    {
        // Unregistering lets later tests reach the desktop's real handling again.
        for (const char *Scheme : {"http", "https", "file", "javascript"})
            QDesktopServices::unsetUrlHandler(Scheme);
    }
    std::vector<std::string> Opened;

public slots:
    void Open(const QUrl &AUrl) { Opened.push_back(AUrl.toString().toStdString()); }
};

// A program planted where an address reads as a relative path ("https:/host/run" in the working
// folder) never runs: the address goes to the desktop's browser, and addresses of other schemes
// go nowhere.
TEST_F(TRunCommandTest, ShellOpenGivesAddressesToTheBrowserAndNeverRunsThem)
{
    const std::string Ran = ProgramDir() + "planted-ran.txt";
    // The ':' and '/' in these names make WriteProgramFile create folders such as "https:", so
    // each script sits where the relative reading of an address would lead.
    for (const char *Name : {"https:/vemtocode.org/run", "file:/etc/run"}) {
        WriteProgramFile(Name, "#!/bin/sh\ntouch '" + Ran + "'\n");
        QFile::setPermissions(QString::fromStdString(ProgramDir() + Name),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString OldFolder = QDir::currentPath();
    // With the program folder as the current folder, those relative readings resolve to the
    // planted scripts.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(ProgramDir())));
    TAddressRecorder Desktop;
    ShellOpen("file://etc/run");
    ShellOpen("javascript:alert(1)//x://");
    ShellOpen("https://vemtocode.org/run");
    // Gives any queued opening, and any program that might have started, time to act before
    // checking.
    ProcessEventsFor(300);
    QDir::setCurrent(OldFolder);
    // Only the https address reaches the recorder, although it is also registered for file and
    // javascript.
    EXPECT_EQ(Desktop.Opened, std::vector<std::string>{"https://vemtocode.org/run"});
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Ran)));
}

#include "SysTest.moc"
