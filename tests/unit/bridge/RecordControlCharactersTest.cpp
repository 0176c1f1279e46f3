/*
 * Sends strings holding control characters, embedded zero bytes among them, through App.run_text
 * and checks that the recorded JSON gives them back unchanged. It also builds a record with
 * TJsonData and checks that a page's JSON.parse reads the same value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "core/JsonData.h"

namespace {

// Values with control characters, the zero character among them.
const std::vector<std::string> &ControlTexts()
{
    // The explicit lengths keep the zero bytes at which a plain literal would end.
    static const std::vector<std::string> Texts = {
        std::string("before\0after", 12),
        "line one\r\nline two\rthree\n",
        "\x01\x02\x1b[31mred\x1b[0m\x1f\t",
        std::string("\0", 1),
    };
    return Texts;
}

// A page and the program exchange records whose values hold control characters, both ways.
class RecordControlCharacters : public ::testing::Test
{
protected:
    // Loading in SetUp stops each test early if the page does not come up.
    void SetUp() override { ASSERT_TRUE(Host.Load(Program, "index.html")); }

    TBridgeProgram Program{{{"index.html", "<html><body>lesson</body></html>"}}};
    TMessageRecorder Recorder;
    TPageHost Host;
};

TEST_F(RecordControlCharacters, ReachTheProgramWhole)
{
    for (const std::string &Text : ControlTexts()) {
        SCOPED_TRACE(Text);
        // Exactly one new record must appear for each call, and its Text field must equal the sent
        // string byte for byte.
        const std::size_t Before = Recorder.Texts().size();
        Host.Eval("App.run_text(" + JsString(Text) + ")");
        const std::vector<std::string> Texts = Recorder.Texts();
        ASSERT_EQ(Texts.size(), Before + 1);
        EXPECT_EQ(TJsonData(Texts.back()).Values("Text"), Text);
    }
}

TEST_F(RecordControlCharacters, PagesReadTheRecordTextWithJsonParse)
{
    for (const std::string &Text : ControlTexts()) {
        SCOPED_TRACE(Text);
        TJsonData Record;
        Record.SetValues("Code", "SystemRunJS");
        Record.SetValues("Value", Text);
        const TPageAnswer Answer = Host.Eval("JSON.parse(" + JsString(Record.Text()) + ").Value === " + JsString(Text));
        EXPECT_EQ(Answer.Value.toStdString(), "true");
    }
}

} // namespace
