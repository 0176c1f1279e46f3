#include <gtest/gtest.h>

#include <QScrollBar>

#include "blocks/BoardOutputPanel.h"
#include "common/Wait.h"
#include "terminal/CodeMemo.h"
#include "terminal/frTerminal.h"

namespace {

QScrollBar &ScrollBarOf(TBoardOutputPanel &APanel)
{
    return *APanel.findChild<TCodeMemo *>("Output")->verticalScrollBar();
}

// The panel is a copy of the main window's terminal: every edit of it, the dropping of old
// lines and a clear included, shows here too.
TEST(BoardOutputPanel, FollowsTheTerminalEditByEdit)
{
    TfrTerminal Terminal;
    TBoardOutputPanel Panel;
    Panel.resize(600, 170);
    Panel.show();
    const auto TerminalText = [&] { return Terminal.findChild<TCodeMemo *>("Memo")->toPlainText(); };
    Terminal.AppendOutput("first\r\nsecond: ");
    EXPECT_EQ(Panel.Text(), TerminalText());
    Terminal.AppendOutput("answer\r\n>>> ");
    EXPECT_EQ(Panel.Text(), "first\nsecond: answer\n>>> ");
    std::string Flood;
    for (int Line = 0; Line < TfrTerminal::MaxLines + 200; ++Line)
        Flood += "line " + std::to_string(Line) + "\r\n";
    Terminal.AppendOutput(Flood);
    EXPECT_EQ(Panel.Text(), TerminalText());
    Terminal.Clear();
    EXPECT_EQ(Panel.Text(), "");
}

// New output keeps the end in sight, unless the student scrolled up to read; back at the end,
// the panel follows again.
TEST(BoardOutputPanel, KeepsTheEndInSightUnlessTheStudentScrolledUp)
{
    TfrTerminal Terminal;
    TBoardOutputPanel Panel;
    Panel.resize(600, 170);
    Panel.show();
    QScrollBar &Bar = ScrollBarOf(Panel);
    for (int Line = 0; Line < 100; ++Line)
        Terminal.AppendOutput("line " + std::to_string(Line) + "\r\n");
    ProcessEventsFor(20);
    ASSERT_GT(Bar.maximum(), 0);
    EXPECT_EQ(Bar.value(), Bar.maximum());

    Bar.setValue(0);
    Terminal.AppendOutput("more\r\n");
    ProcessEventsFor(20);
    EXPECT_EQ(Bar.value(), 0);

    Bar.setValue(Bar.maximum());
    Terminal.AppendOutput("again\r\n");
    ProcessEventsFor(20);
    EXPECT_EQ(Bar.value(), Bar.maximum());
}

} // namespace
