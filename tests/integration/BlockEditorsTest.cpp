#include "PageToBoardFixture.h"

#include <QPointer>

#include <algorithm>

#include "app/MainWindow/MainPageCommands.h"
#include "blocks/BlockCoding.h"
#include "blocks/BlockScreen.h"
#include "blocks/BoardOutputPanel.h"
#include "blocks/fmBlockCoding.h"
#include "blocks/fmVemtoBlock.h"
#include "blocks/frBlockCoding.h"
#include "common/HubRecorder.h"
#include "common/VemtoBlockPage.h"
#include "common/Wait.h"
#include "core/Globals.h"

namespace {

// The block game's Run goes the way of every page's program: through the main window to the
// board, whose output shows in the terminal; the program's operators, quotes and backslashes
// arrive as the blocks say.
TEST_F(PageToBoardFixture, TheBlockGameRunsItsProgramOnTheBoard)
{
    ConnectFromPage();
    TJsonData Open;
    Open.SetValues("Code", "VemtoBlock");
    Window().PageCommands().rp_VemtoBlock(Open);
    QPointer<TfmVemtoBlock> Game = OpenVemtoBlock();
    ASSERT_TRUE(Game);
    const QString Work = R"j(<xml xmlns="https://developers.google.com/blockly/xml">
      <block type="vemto_print" x="20" y="20"><value name="VALUE"><block type="math_modulo">
          <value name="DIVIDEND"><shadow type="math_number"><field name="NUM">17</field></shadow></value>
          <value name="DIVISOR"><shadow type="math_number"><field name="NUM">5</field></shadow></value></block></value>
        <next><block type="vemto_print"><value name="VALUE"><block type="text"><field name="TEXT">a\b 'c' 50% \n</field></block></value>
        <next><block type="vemto_print"><value name="VALUE"><block type="text"><field name="TEXT">done</field></block></value>
        </block></next></block></next></block></xml>)j";
    ASSERT_TRUE(PageScript(*Game, "VemtoBlock.load(" + JsQuoted(Work) + ")").toBool());
    Window().frTerminal().Clear();
    ClickPage(*Game, "run");
    EXPECT_TRUE(WaitForTerminal("done\n")) << TerminalText();
    EXPECT_NE(TerminalText().find("\n2\na\\b 'c' 50% \\n\ndone\n"), std::string::npos) << TerminalText();
    EXPECT_EQ(TerminalText().find("Error"), std::string::npos) << TerminalText();
    // The window shows the same output under the page, and the page says when the program ended.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return PageScript(*Game, "document.getElementById('status').textContent").toString()
                   == "The program has ended.";
        },
        TimeOutMs))
        << PageScript(*Game, "document.getElementById('status').textContent").toString().toStdString();
    EXPECT_EQ(Game->BoardOutput().Text().toStdString(), TerminalText());
    Game->close();
    EXPECT_TRUE(WaitUntil([&] { return Game.isNull(); }));
}

// A program of the block game that fails on the board: the page names the line of its Python
// and marks it; an error of a program sent from elsewhere is not the page's to show.
TEST_F(PageToBoardFixture, TheBlockGameShowsTheErrorOfItsProgram)
{
    ConnectFromPage();
    QPointer<TfmVemtoBlock> Game = OpenVemtoBlock();
    ASSERT_TRUE(Game);
    const QString Work = R"j(<xml xmlns="https://developers.google.com/blockly/xml">
      <block type="vemto_led" x="20" y="20"><field name="STATE">1</field>
        <next><block type="vemto_print"><value name="VALUE"><block type="math_arithmetic"><field name="OP">DIVIDE</field>
          <value name="A"><shadow type="math_number"><field name="NUM">1</field></shadow></value>
          <value name="B"><shadow type="math_number"><field name="NUM">0</field></shadow></value></block></value>
        </block></next></block></xml>)j";
    ASSERT_TRUE(PageScript(*Game, "VemtoBlock.load(" + JsQuoted(Work) + ")").toBool());
    const QStringList Python = PageScript(*Game, "VemtoBlock.code()").toString().split('\n');
    const int Failing = static_cast<int>(Python.indexOf("print(1 / 0)")) + 1;
    ASSERT_GT(Failing, 1) << Python.join('\n').toStdString();
    const auto Status = [&] { return PageScript(*Game, "document.getElementById('status').textContent").toString(); };
    ClickPage(*Game, "run");
    const QString Expected =
        QString("The board stopped at line %1 of the Python: ZeroDivisionError: divide by zero").arg(Failing);
    EXPECT_TRUE(WaitUntil([&] { return Status() == Expected; }, TimeOutMs)) << Status().toStdString() << "\n"
                                                                            << TerminalText();
    EXPECT_EQ(PageScript(*Game, "document.querySelector('#code .error-line').textContent").toString(), "print(1 / 0)");

    PageScript(*Game, "document.getElementById('status').textContent = 'before'");
    THubRecorder Recorder;
    Page("App.run_code('print(undefined_name)')");
    ASSERT_TRUE(WaitUntil([&] { return !Recorder.Values("BoardError", "Error").empty(); }, TimeOutMs))
        << TerminalText();
    EXPECT_EQ(Recorder.Values("BoardError", "Error").front(), "NameError");
    // The page is told in order, so by this script it has heard of the error.
    EXPECT_EQ(Status(), "before");
    Game->close();
    EXPECT_TRUE(WaitUntil([&] { return Game.isNull(); }));
}

// A student on the block lesson: each button opens its block set in the block editor, and the
// last one the block game.
TEST_F(PageToBoardFixture, TheBlockLessonOpensTheBlockSetsAndTheGame)
{
    SetCountry("Select", "English");
    TfmBlockCoding BlockWindow;
    Page("location.href = " + JsString("file://" VEMTO_PROGRAM_DIR "/VemtoCode/English-Toru/lesson-blocks.html"));
    ASSERT_TRUE(
        WaitUntil([&] { return Page("document.querySelectorAll('[data-id]').length").toInt() == 3; }, TimeOutMs));
    WaitForPage();
    const struct {
        const char *Id;
        std::size_t Blocks;
        const char *Title;
    } Cases[] = {{"blink", 7, "Start: get the LED on pin 2 ready"},
                 {"count", 5, "Start: the count begins at 1"},
                 {"choice", 5, "Start: ask a question"}};
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Id);
        Page(QString("document.querySelector('[data-id=%1]').click()").arg(Case.Id));
        ASSERT_TRUE(WaitUntil([&] {
            const auto &Blocks = BlockWindow.Frame().BlockCoding().BlockScreen().Blocks();
            return BlockWindow.isVisible() && Blocks.size() == Case.Blocks
                   && std::any_of(Blocks.begin(), Blocks.end(),
                                  [&](const auto &ABlock) { return ABlock->Title() == Case.Title; });
        }));
    }
    Page("document.querySelector('[data-command=VemtoBlock]').click()");
    ASSERT_TRUE(WaitUntil([] { return TfmVemtoBlock::Instance() != nullptr; }));
    QPointer<TfmVemtoBlock> Game = TfmVemtoBlock::Instance();
    Game->close();
    EXPECT_TRUE(WaitUntil([&] { return Game.isNull(); }));
}

} // namespace
