/*
 * Tests how TUserState keeps the user's choices in a JSON file inside a fresh temporary folder. A
 * value set through one object comes back through a new object reading the same file. A missing
 * file gives defaults silently, while a damaged file gives defaults plus a debug line. Values of
 * the wrong form are dropped one at a time, and a failed save is logged while the value stays in
 * memory. TDebugCapture is created before the object under test so it sees that object's debug
 * output.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "app/MainWindow/UserState.h"
#include "common/DebugCapture.h"

namespace {

class TUserStateTest : public ::testing::Test
{
protected:
    std::string FileName() const { return FDir.path().toStdString() + "/VemtoCodeState.json"; }

    void WriteFile(const std::string &AText) const
    {
        QFile File(QString::fromStdString(FileName()));
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        // The exact byte count is written, so the zero byte in the binary case is kept.
        File.write(AText.data(), static_cast<qint64>(AText.size()));
    }

    static void ExpectDefaults(const TUserState &AState)
    {
        EXPECT_EQ(AState.Country(), "");
        EXPECT_EQ(AState.Language(), "");
        EXPECT_EQ(AState.Account(), "");
        EXPECT_EQ(AState.LastPort(), "");
        EXPECT_EQ(AState.TerminalHeight(), 0);
    }

    QTemporaryDir FDir;
};

TEST_F(TUserStateTest, EveryValueComesBackAtTheNextStart)
{
    {
        TUserState State(FileName());
        State.SetCountry("Korea", "Korean");
        // The no-account choice is stored and read back as "none".
        State.SetAccount(TUserState::WithoutAccount);
        // Blanks and quotes in the port check that the value survives JSON escaping.
        State.SetLastPort("/tmp/vemto board/port \"2\"");
        State.SetTerminalHeight(233);
    }
    const TUserState Again(FileName());
    EXPECT_EQ(Again.Country(), "Korea");
    EXPECT_EQ(Again.Language(), "Korean");
    EXPECT_EQ(Again.Account(), "none");
    EXPECT_EQ(Again.LastPort(), "/tmp/vemto board/port \"2\"");
    EXPECT_EQ(Again.TerminalHeight(), 233);
}

TEST_F(TUserStateTest, NoFileGivesTheDefaultsQuietly)
{
    TDebugCapture Debug;
    ExpectDefaults(TUserState(FileName()));
    EXPECT_FALSE(Debug.Contains("TUserState"));
}

TEST_F(TUserStateTest, ADamagedFileIsIgnoredWithADebugLine)
{
    const struct {
        const char *Name;
        std::string Text;
    } Cases[] = {
        {"cut short", R"({"Country":"Korea","Language":"Kor)"},
        {"not JSON", "Country=Korea\nLanguage=Korean\n"},
        {"a list", R"(["Korea","Korean"])"},
        {"binary", std::string("\xff\xfe\x00\x01\x80garbage", 12)},
        {"empty", ""},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Each case overwrites the same file, and the capture starts after writing, so only the
        // load's output is checked.
        WriteFile(Case.Text);
        TDebugCapture Debug;
        const TUserState State(FileName());
        ExpectDefaults(State);
        EXPECT_TRUE(Debug.Contains("TUserState.Load - the state file " + FileName() + " is damaged"));
    }
}

TEST_F(TUserStateTest, ValuesOfTheWrongFormAreLeftOutOneByOne)
{
    // A path-like country, an unknown account and a height given as text are each rejected, while
    // the valid port in the same file is kept.
    WriteFile(R"({"Country":"../../etc","Language":"Korean","Account":"admin",)"
              R"("LastPort":"/dev/ttyUSB0","TerminalHeight":"tall"})");
    const TUserState State(FileName());
    // Country and language name content folders, so a path is never taken for one.
    EXPECT_EQ(State.Country(), "");
    EXPECT_EQ(State.Language(), "");
    EXPECT_EQ(State.Account(), "");
    EXPECT_EQ(State.LastPort(), "/dev/ttyUSB0");
    EXPECT_EQ(State.TerminalHeight(), 0);

    // A negative height falls back to 0 while the country beside it is kept, which shows rejection
    // is per value.
    WriteFile(R"({"Country":"AWS","Language":"English","TerminalHeight":-40})");
    const TUserState Negative(FileName());
    EXPECT_EQ(Negative.Country(), "AWS");
    EXPECT_EQ(Negative.TerminalHeight(), 0);
}

TEST_F(TUserStateTest, AFileThatCannotBeWrittenIsLoggedAndTheValueKeptForTheRun)
{
    TDebugCapture Debug;
    // The parent folders do not exist and are not created, so every save fails.
    TUserState State(FDir.path().toStdString() + "/missing/folder/state.json");
    State.SetLastPort("COM3");
    EXPECT_EQ(State.LastPort(), "COM3");
    EXPECT_TRUE(Debug.Contains("TUserState.Save - cannot write"));
}

} // namespace
