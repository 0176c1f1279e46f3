/*
 * Tests how TClassova reads a login result text. A "status:000" anywhere in the text marks the
 * session logged in, and another status does not. The first line that starts with "ID:" gives the
 * user ID, access level and subject codes. Its fields are split on "|", and each key is matched in
 * any case and any order.
 */
#include <gtest/gtest.h>

#include "common/DebugCapture.h"
#include "web/Classova.h"

namespace {

// One case: the raw text given to SetLoginResult, and the login flag and three field values
// expected back from it.
struct TLoginCase {
    const char *Name;
    std::string Result;
    bool Logined;
    std::string UserID;
    std::string Level;
    std::string Codes;
};

void PrintTo(const TLoginCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class ClassovaLogin : public ::testing::TestWithParam<TLoginCase>
{};

TEST_P(ClassovaLogin, ReadsTheFieldsOfTheFirstIdLine)
{
    const TLoginCase &c = GetParam();
    TClassova session;
    session.SetLoginResult(c.Result);
    EXPECT_EQ(session.IsLogined(), c.Logined);
    EXPECT_EQ(session.UserID(), c.UserID);
    EXPECT_EQ(session.UserLevel(), c.Level);
    EXPECT_EQ(session.Codes(), c.Codes);
}

// A field runs to the end of its line, so in MarkupStaysInFields the level keeps "</p>". That line
// starts with "<p>", not "ID:", so its ID stays empty. In ColonInValueBecomesEquals, "ID:a:b"
// reads back as "a=b".
INSTANTIATE_TEST_SUITE_P(
    Results, ClassovaLogin,
    ::testing::Values(
        TLoginCase{"LoggedIn", "status:000\r\nID:kim|Access Level:3|Access Subject Code:A1,B2\r\n", true, "kim", "3",
                   "A1,B2"},
        TLoginCase{"NoStatus", "status:101\nID:kim|Access Level:3|Access Subject Code:A1\n", false, "kim", "3", "A1"},
        TLoginCase{"AnyCaseAnyOrder", "status:000\rACCESS SUBJECT CODE:C9|access level:6|ID:lee", true, "lee", "6",
                   "C9"},
        TLoginCase{"StatusWithoutIdLine", "<html>status:000</html>", true, "", "", ""},
        TLoginCase{"MarkupStaysInFields", "status:000\n<p>ID:park|Access Level:4</p>", true, "", "4</p>", ""},
        TLoginCase{"ColonInValueBecomesEquals", "status:000\nID:a:b|Access Level:3", true, "a=b", "3", ""},
        TLoginCase{"OnlyFirstIdLineCounts", "status:000\nID:one|Access Level:3\nID:two|Access Level:6", true, "one",
                   "3", ""}),
    [](const ::testing::TestParamInfo<TLoginCase> &AInfo) { return std::string(AInfo.param.Name); });

// A second result clears the fields of the first, even when its status still logs in.
TEST(Classova, NewResultReplacesTheWholeState)
{
    TClassova session;
    session.SetLoginResult("status:000\nID:kim|Access Level:3|Access Subject Code:A1");
    session.SetLoginResult("status:000\nnothing here");
    EXPECT_TRUE(session.IsLogined());
    EXPECT_EQ(session.UserID(), "");
    EXPECT_EQ(session.UserLevel(), "");
    EXPECT_EQ(session.Codes(), "");
}

// Logout clears the flag and fields but keeps the last text. That text has every line end turned
// into CRLF, with a CRLF added after the last line.
TEST(Classova, LogoutClearsTheLoginButKeepsTheText)
{
    TClassova session;
    session.SetLoginResult("status:000\nID:kim|Access Level:3|Access Subject Code:A1");
    session.Logout();
    EXPECT_FALSE(session.IsLogined());
    EXPECT_EQ(session.UserID(), "");
    EXPECT_EQ(session.UserLevel(), "");
    EXPECT_EQ(session.Codes(), "");
    EXPECT_EQ(session.Text(), "status:000\r\nID:kim|Access Level:3|Access Subject Code:A1\r\n");
}

TEST(Classova, WritesTheResultToTheDebugOutput)
{
    // The capture must exist before SetLoginResult runs, so that the debug line written by that
    // call is collected.
    TDebugCapture capture;
    TClassova session;
    session.SetLoginResult("status:000");
    EXPECT_TRUE(capture.Contains("[Zuna] SetLoginResult: status:000"));
}

} // namespace
