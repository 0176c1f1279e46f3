#include "PageToBoardFixture.h"

#include <QPointer>

#include "blocks/fmVemtoBlock.h"
#include "common/VemtoBlockPage.h"
#include "common/Wait.h"

namespace {

// The block game's Run goes the way of every page's program: through the main window to the
// board, whose output shows in the terminal; the program's operators, quotes and backslashes
// arrive as the blocks say.
TEST_F(PageToBoardFixture, TheBlockGameRunsItsProgramOnTheBoard)
{
    ConnectFromPage();
    TJsonData Open;
    Open.SetValues("Code", "VemtoBlock");
    Window().rp_VemtoBlock(Open);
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
    Game->close();
    EXPECT_TRUE(WaitUntil([&] { return Game.isNull(); }));
}

} // namespace
