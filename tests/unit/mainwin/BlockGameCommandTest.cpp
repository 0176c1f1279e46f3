/*
 * Checks that the VemtoBlock command shows the block game window, that a second command reuses the
 * same instance instead of opening another, and that closing the window destroys it.
 */
#include <QPointer>

#include "MainWindowFixture.h"
#include "blocks/fmVemtoBlock.h"
#include "common/Wait.h"

namespace {

using BlockGameCommand = TMainWindowFixture;

TEST_F(BlockGameCommand, VemtoBlockOpensTheBlockGameOnce)
{
    TJsonData Message = BlockGameCommand::Message("VemtoBlock");
    Window().PageCommands().rp_VemtoBlock(Message);
    QPointer<TfmVemtoBlock> Game = TfmVemtoBlock::Instance();
    ASSERT_TRUE(Game);
    EXPECT_TRUE(Game->isVisible());
    Window().PageCommands().rp_VemtoBlock(Message);
    EXPECT_EQ(TfmVemtoBlock::Instance(), Game.data());
    Game->close();
    EXPECT_TRUE(WaitUntil([&] { return Game.isNull(); }));
}

} // namespace
