/*
 * Tests TCodeMemo, the terminal output view. Text arrives in raw chunks whose CR, LF and CRLF line
 * ends may be split between chunks, so the memo carries a pending carriage return from one call to
 * the next. The cases check that state, line counting, wrapping of overlong lines, trimming to the
 * newest lines, AppendLine and Clear. Widget tests then check the gutter, the caret and the scroll
 * position through resizes.
 */
#include "terminal/CodeMemo.h"
#include "common/Wait.h"

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::string PlainText(const TCodeMemo &AMemo)
{
    return AMemo.toPlainText().toStdString();
}

// Test names show line ends and other control characters escaped.
std::string Visible(const char *AText)
{
    // Percent-encoding shows control bytes such as CR as %0D, while the space and the listed
    // punctuation stay readable.
    return QByteArray(AText).toPercentEncoding(" <>!()[]").toStdString();
}

struct TAppendCase {
    std::vector<const char *> Chunks;
    const char *Expected; // the memo's text, line ends shown as LF
    int Lines;
};

void PrintTo(const TAppendCase &ACase, std::ostream *AOut)
{
    for (const char *Chunk : ACase.Chunks)
        *AOut << '[' << Visible(Chunk) << ']';
}

class CodeMemoAppendTest : public ::testing::TestWithParam<TAppendCase>
{};

TEST_P(CodeMemoAppendTest, JoinsChunksAsOneRawText)
{
    TCodeMemo Memo;
    for (const char *Chunk : GetParam().Chunks)
        Memo.AppendText(QString::fromUtf8(Chunk));
    EXPECT_EQ(PlainText(Memo), GetParam().Expected);
    EXPECT_EQ(Memo.LineCount(), GetParam().Lines);
}

// LineCount counts an unended last line but not the empty block after a final line end: "abcdef\n"
// counts 1, "a\nb" 2 and "\n\n" 2. A CR ending one chunk and an LF starting the next make one line
// end. A lone CR followed by CRLF makes two.
INSTANTIATE_TEST_SUITE_P(
    Chunks, CodeMemoAppendTest,
    ::testing::Values(TAppendCase{{}, "", 0}, TAppendCase{{"abc", "def\r\n"}, "abcdef\n", 1},
                      TAppendCase{{"1\r\n>>> ", "print(1)\r\n", "1\r\n>>> "}, "1\n>>> print(1)\n1\n>>> ", 4},
                      TAppendCase{{"a\r", "\nb"}, "a\nb", 2}, TAppendCase{{"a\r", "\r\nb"}, "a\n\nb", 3},
                      TAppendCase{{"x\ry\nz"}, "x\ny\nz", 3}, TAppendCase{{"\r\n\r\n"}, "\n\n", 2},
                      TAppendCase{{"\tif x:\r\n", "안녕\r\n"}, "\tif x:\n안녕\n", 2}));

TEST(CodeMemo, WrapsALineLongerThanTheMemoKeepsAsATerminalDoes)
{
    TCodeMemo Memo;
    Memo.AppendText(QStringLiteral("start "));
    for (int Chunk = 0; Chunk < 30; ++Chunk)
        Memo.AppendText(QString(100, QChar(u'a' + Chunk % 26)));
    Memo.AppendText(QStringLiteral("\r\nnext\r\n"));
    const QStringList Lines = Memo.toPlainText().split(u'\n');
    ASSERT_EQ(Lines.size(), 5);
    EXPECT_EQ(Lines[0].size(), TCodeMemo::MaxLineLength);
    EXPECT_TRUE(Lines[0].startsWith(QStringLiteral("start a")));
    EXPECT_EQ(Lines[1].size(), TCodeMemo::MaxLineLength);
    // "start " plus 30 chunks of 100 makes 3006 characters. Two full lines take 2 * MaxLineLength
    // of them and the third takes the rest. The joined length shows that wrapping drops nothing.
    EXPECT_EQ(Lines[2].size(), 6 + 3000 - 2 * TCodeMemo::MaxLineLength);
    EXPECT_EQ(Lines[3], QStringLiteral("next"));
    EXPECT_EQ(Lines.join(QString()).size(), 6 + 3000 + 4);
}

struct TLimitCase {
    int Lines;        // numbered lines "L0".. written, each ended
    const char *Tail; // then this unended text
    int Max;
    const char *First; // expected first line afterwards
    int Remaining;
};

void PrintTo(const TLimitCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Lines << " lines + '" << ACase.Tail << "', at most " << ACase.Max;
}

class CodeMemoLimitTest : public ::testing::TestWithParam<TLimitCase>
{};

TEST_P(CodeMemoLimitTest, KeepsTheNewestLines)
{
    const TLimitCase &Case = GetParam();
    TCodeMemo Memo;
    QString Text;
    for (int i = 0; i < Case.Lines; ++i)
        Text += QStringLiteral("L%1\r\n").arg(i);
    Memo.AppendText(Text + QString::fromUtf8(Case.Tail));
    // With no Tail, the last block is the empty one after the final line end. Either way, it must
    // survive the trim unchanged.
    const QString LastBefore = Memo.document()->lastBlock().text();

    Memo.LimitLines(Case.Max);

    EXPECT_EQ(Memo.LineCount(), Case.Remaining);
    EXPECT_EQ(Memo.document()->firstBlock().text().toStdString(), Case.First);
    EXPECT_EQ(Memo.document()->lastBlock().text(), LastBefore);
}

// The unended tail counts as a line. 1030 ended lines trimmed to 1024 start at L6, but with ">>> "
// there are 1031 lines, so L7 comes first. Trimming 10 lines plus the prompt to 3 leaves L8, L9
// and the prompt.
INSTANTIATE_TEST_SUITE_P(Lines, CodeMemoLimitTest,
                         ::testing::Values(TLimitCase{1030, "", 1024, "L6", 1024},
                                           TLimitCase{1030, ">>> ", 1024, "L7", 1024},
                                           TLimitCase{1024, "", 1024, "L0", 1024}, TLimitCase{10, ">>> ", 3, "L8", 3},
                                           TLimitCase{3, ">>> ", 1, ">>> ", 1}));

struct TAppendLineCase {
    const char *Before;
    const char *Line;
    const char *Expected;
};

void PrintTo(const TAppendLineCase &ACase, std::ostream *AOut)
{
    *AOut << Visible(ACase.Before) << " + " << Visible(ACase.Line);
}

class CodeMemoAppendLineTest : public ::testing::TestWithParam<TAppendLineCase>
{};

TEST_P(CodeMemoAppendLineTest, AddsALineOfItsOwn)
{
    TCodeMemo Memo;
    Memo.AppendText(QString::fromUtf8(GetParam().Before));
    Memo.AppendLine(QString::fromUtf8(GetParam().Line));
    EXPECT_EQ(PlainText(Memo), GetParam().Expected);
}

// AppendLine first ends an unended line, so ">>> " stands alone and the added text's leading CRLF
// then makes an empty line. A pending CR already ends "abc", so no blank line follows it.
INSTANTIATE_TEST_SUITE_P(Lines, CodeMemoAppendLineTest,
                         ::testing::Values(TAppendLineCase{"", "x", "x\n"}, TAppendLineCase{"abc\r\n", "x", "abc\nx\n"},
                                           TAppendLineCase{">>> ", "\r\nVemtoCode is disconnected!",
                                                           ">>> \n\nVemtoCode is disconnected!\n"},
                                           TAppendLineCase{"abc\r", "x", "abc\nx\n"}));

TEST(CodeMemo, AppendLineAfterAPendingCarriageReturnStillTakesTheNextLineFeed)
{
    TCodeMemo Memo;
    Memo.AppendText(QStringLiteral("a\r"));
    Memo.AppendLine(QStringLiteral("x"));
    Memo.AppendText(QStringLiteral("\nb"));
    // The LF that arrives after AppendLine is not joined with the earlier CR. It ends a line of
    // its own, which leaves an empty line before b.
    EXPECT_EQ(PlainText(Memo), "a\nx\n\nb");
}

TEST(CodeMemo, ClearForgetsAPendingCarriageReturn)
{
    TCodeMemo Memo;
    Memo.AppendText(QStringLiteral("a\r"));
    Memo.Clear();
    Memo.AppendText(QStringLiteral("\nb"));
    // With the pending CR gone, the LF after Clear starts a line of its own, so the text begins
    // with an empty line.
    EXPECT_EQ(PlainText(Memo), "\nb");
}

TEST(CodeMemo, GutterWidensWithTheLineNumbers)
{
    TCodeMemo Memo;
    Memo.AppendText(QStringLiteral("a\r\nb"));
    const int Narrow = Memo.GutterWidth();
    EXPECT_EQ(Memo.viewport()->x() - Memo.contentsRect().left(), Narrow);
    // Going from 2 lines to over 1200 takes the numbers from one digit to four, which needs a
    // wider gutter.
    Memo.AppendText(QString(QStringLiteral("x\r\n")).repeated(1200));
    EXPECT_GT(Memo.GutterWidth(), Narrow);
    EXPECT_EQ(Memo.viewport()->x() - Memo.contentsRect().left(), Memo.GutterWidth());
}

TEST(CodeMemo, CaretFollowsTheEnd)
{
    TCodeMemo Memo;
    Memo.AppendText(QStringLiteral("one\r\ntwo\r\n"));
    Memo.MoveCaretToEnd();
    // characterCount includes the final paragraph separator, so the last caret position is one
    // less. Block 2 is the empty line after "two".
    EXPECT_EQ(Memo.textCursor().position(), Memo.document()->characterCount() - 1);
    EXPECT_EQ(Memo.textCursor().blockNumber(), 2);
}

// Laid out anew at another size, output shown up to its end is shown up to its end again, and
// output scrolled back to read stays scrolled back.
TEST(CodeMemo, OutputAtItsEndStaysThereThroughAnyResize)
{
    TCodeMemo Memo;
    Memo.resize(600, 300);
    Memo.show();
    QString Text;
    for (int Line = 0; Line < 200; ++Line)
        Text += QStringLiteral("line %1 ").arg(Line) + QString(120, u'x') + QStringLiteral("\r\n");
    Memo.AppendText(Text);
    Memo.MoveCaretToEnd();
    QScrollBar &Bar = *Memo.verticalScrollBar();
    // The scroll range appears only once the 200 long lines have been laid out, which takes
    // event-loop time.
    ASSERT_TRUE(WaitUntil([&] { return Bar.maximum() > 0; }));
    const QSize Sizes[] = {{300, 300}, {600, 300}, {600, 120}, {900, 400}};
    for (const QSize &Size : Sizes) {
        Memo.resize(Size);
        // Time for the new layout, which comes in steps.
        QTest::qWait(100);
        EXPECT_EQ(Bar.value(), Bar.maximum()) << Size.width() << "x" << Size.height();
    }
    // A tenth of the range is away from both ends, so a value strictly inside shows that the
    // read-back position was neither pulled to the end nor reset.
    Bar.setValue(Bar.maximum() / 10);
    Memo.resize(600, 120);
    QTest::qWait(100);
    EXPECT_GT(Bar.value(), 0);
    EXPECT_LT(Bar.value(), Bar.maximum());
}

} // namespace
