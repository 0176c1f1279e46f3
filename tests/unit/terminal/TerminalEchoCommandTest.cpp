/*
 * Drives the terminal's input box with the echo command, then checks the shared link's echo flag,
 * the memo's last message and the emptied box after each step. The link object outlives the frame,
 * so the test sets its flag back to off at the end.
 */
#include "board/Serial.h"
#include "terminal/CodeMemo.h"
#include "terminal/frTerminal.h"

#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

#include <string>

namespace {

std::string LastLine(const TCodeMemo &AMemo)
{
    // Starts at the document's last block and walks back past empty blocks, so a message followed
    // by a line end still counts as the last line.
    QTextBlock Block = AMemo.document()->lastBlock();
    while (Block.isValid() && Block.text().isEmpty())
        Block = Block.previous();
    return Block.text().toStdString();
}

// "/echo on" and "/echo off" show or hide the link's own lines; "/echo" alone tells which.
TEST(TerminalEchoCommand, ShowsOrHidesTheLinksOwnLines)
{
    TfrTerminal Frame;
    QLineEdit &Input = *Frame.findChild<QLineEdit *>(QStringLiteral("edMsg"));
    const TCodeMemo &Memo = *Frame.findChild<TCodeMemo *>(QStringLiteral("Memo"));
    const std::string Shown = "The lines the program sends to the board are shown (/echo off hides them).";
    const std::string Hidden = "The lines the program sends to the board are hidden (/echo on shows them).";
    const struct {
        const char *Typed;
        bool Showing;
        std::string Line;
    } Steps[] = {
        {"/echo on", true, Shown}, {"/echo", true, Shown}, {" /ECHO OFF ", false, Hidden}, {"/echo", false, Hidden}};
    // The steps run in order and build on each other: " /ECHO OFF " shows that case and
    // surrounding spaces are ignored, and each bare "/echo" only reports the state the step before
    // it left.
    for (const auto &Step : Steps) {
        Input.setText(QString::fromUtf8(Step.Typed));
        QTest::keyClick(&Input, Qt::Key_Return);
        EXPECT_EQ(TSerial::Obj().ShowTransferEcho(), Step.Showing) << Step.Typed;
        EXPECT_EQ(LastLine(Memo), Step.Line) << Step.Typed;
        EXPECT_TRUE(Input.text().isEmpty()) << Step.Typed;
    }
    // The echo flag lives on the link singleton, not on the frame, so it would leak into later
    // tests.
    TSerial::Obj().SetShowTransferEcho(false);
}

} // namespace
