/*
 * Checks that PortFailureText turns a port name and the link's last error into the message the
 * student reads, in whichever language is loaded at the time. The fixture loads a language's
 * strings before each case, and TearDown goes back to English so that later tests in the same
 * process read English again. The cases cover a busy port, a missing port and a refused port,
 * along with an unknown error, which is repeated in parentheses. They also cover an empty port
 * name, which asks for a port, and the virtual board's reasons. A second test checks the fall-back
 * to English for a language without its own file.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <string>

#include "board/PortFailure.h"
#include "core/Globals.h"
#include "core/MultiLanguage.h"

namespace {

// The interface strings of the shipped language files.
class PortFailureTexts : public ::testing::Test
{
protected:
    void UseLanguage(const std::string &ALanguage)
    {
        // The variable is set on every call, so each load reads the folder that the build names in
        // VEMTO_PROGRAM_DIR whatever the environment held before.
        qputenv("VEMTO_PROGRAM_DIR", VEMTO_PROGRAM_DIR);
        SetCountry("Korea", ALanguage);
        // Strings are loaded again after each SetCountry, so a case reads its own language's texts
        // and not those left by the case before it.
        LoadLanguageStrings();
    }

    // Going back to English keeps the last case's language from reaching tests that run later and
    // read strings through the same loaded set.
    void TearDown() override { UseLanguage("English"); }
};

TEST_F(PortFailureTexts, SaysWhyThePortDidNotOpen)
{
    // Each row names its language, so rows of different languages may follow one another in any
    // order.
    const struct {
        const char *Language;
        std::string Port;
        std::string LastError;
        std::string Shown;
    } Cases[] = {
        {"English", "/dev/ttyUSB0", "Unable to open com port (Error: 16): Device or resource busy",
         "/dev/ttyUSB0 is in use by another program. Close that program and connect again."},
        {"English", "COM9", "Unable to open com port (Error: 2): No such file or directory",
         "There is no port COM9. Check the board's cable or choose another port."},
        {"English", "/dev/ttyS0", "Unable to open com port (Error: 13): Permission denied",
         "You may not open /dev/ttyS0. Ask the computer's administrator for access to serial ports."},
        {"English", "/dev/ttyUSB1", "Unable to open com port (Error: 5): Input/output error",
         "/dev/ttyUSB1 cannot be opened (Unable to open com port (Error: 5): Input/output error)."},
        {"English", "/dev/ttyUSB1", "Port Not Open", "/dev/ttyUSB1 cannot be opened (Port Not Open)."},
        {"English", "", "Unable to open com port (Error: 2): No such file or directory",
         "Choose the port to connect to."},
        {"Korean", "/dev/ttyUSB0", "Unable to open com port (Error: 16): Device or resource busy",
         "/dev/ttyUSB0 포트를 다른 프로그램이 쓰고 있습니다. 그 프로그램을 닫고 다시 연결하세요."},
        {"Korean", "COM9", "Unable to open com port (Error: 2): No such file or directory",
         "COM9 포트가 없습니다. 보드의 케이블을 확인하거나 다른 포트를 고르세요."},
        {"Korean", "/dev/ttyS0", "Unable to open com port (Error: 13): Permission denied",
         "/dev/ttyS0 포트를 열 권한이 없습니다. 컴퓨터 관리자에게 시리얼 포트 사용 권한을 받으세요."},
        // The virtual board's reasons are the link's English: the student reads them in the
        // interface language, and a reason from the board's page as its MicroPython stopping.
        {"English", "virtual", "no board answers", "The virtual board could not start (it did not answer)."},
        {"Korean", "virtual", "no board answers", "가상 보드를 시작할 수 없습니다. (보드가 대답하지 않습니다)"},
        {"Korean", "virtual", "Unable to open com port (Error: 1): the virtual board is in use",
         "가상 보드를 시작할 수 없습니다. (이미 쓰고 있습니다)"},
        {"English", "virtual",
         "Unable to open com port (Error: 1): the virtual board's files are missing from the program folder",
         "The virtual board could not start (it cannot be set up from this program folder)."},
        {"Korean", "virtual", "Unable to open com port (Error: 1): the virtual board's page stopped",
         "가상 보드를 시작할 수 없습니다. (가상 보드의 마이크로파이썬이 멈췄습니다)"},
        {"Korean", "virtual", "Unable to open com port (Error: 1): RuntimeError: memory access out of bounds",
         "가상 보드를 시작할 수 없습니다. (가상 보드의 마이크로파이썬이 멈췄습니다)"},
    };
    for (const auto &Case : Cases) {
        // The language is loaded again for every row; this costs time but makes each row
        // independent of the one before.
        UseLanguage(Case.Language);
        // The language and the raw error are streamed with a failure, so a failing row can be
        // found without counting rows.
        EXPECT_EQ(PortFailureText(Case.Port, Case.LastError), Case.Shown) << Case.Language << " " << Case.LastError;
    }
}

// A language without a file of its own reads English's.
TEST_F(PortFailureTexts, FallsBackToEnglishWithoutALanguageFile)
{
    // "Select" has no language file of its own, so the English text is expected. Passing "%s" as
    // the port shows that the name is set into the text as it stands: the expected message keeps
    // "%s" where the port name goes.
    UseLanguage("Select");
    EXPECT_EQ(PortFailureText("%s", "Unable to open com port (Error: 16): Device or resource busy"),
              "%s is in use by another program. Close that program and connect again.");
}

} // namespace
