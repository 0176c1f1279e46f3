/*
 * Tests TPythonHighlighter on text from a board's interactive prompt. Lines after a ">>> " or "...
 * " prompt are coloured as Python, with the prompt left plain. Printed output stays plain, and the
 * lines of an error report take the error format. Each case names a line and a piece of it, and
 * every character of that piece must carry the expected format or none.
 */
#include "terminal/PythonHighlighter.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

namespace {

using TKind = TPythonHighlighter::TTokenKind;

struct TColourCase {
    const char *Source;
    int Line;                  // block of Source that holds the piece
    const char *Piece;         // the piece looked for in that line
    std::optional<TKind> Kind; // empty: the piece is left uncoloured
};

void PrintTo(const TColourCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Source << " | line " << ACase.Line << " | " << ACase.Piece;
}

// Documents report edits to a highlighter only once they have a layout, as every shown one has.
// A new highlighter colours the whole document once the event loop runs; later edits are
// coloured as they happen.
void SettleHighlighter(QTextDocument &ADocument)
{
    ADocument.documentLayout();
    QCoreApplication::processEvents();
}

// The format the highlighter gave the character at APosition of ABlock, if any.
std::optional<QTextCharFormat> FormatAt(const QTextBlock &ABlock, int APosition)
{
    // Returns the first layout format range covering APosition. The highlighter's formats live in
    // the block's layout, not in the document's character formats.
    for (const QTextLayout::FormatRange &Range : ABlock.layout()->formats())
        if (APosition >= Range.start && APosition < Range.start + Range.length)
            return Range.format;
    return std::nullopt;
}

class PythonHighlighterTest : public ::testing::TestWithParam<TColourCase>
{};

// A board's error report followed by a line of program output.
const char *const Traceback = "Traceback (most recent call last):\n"
                              "  File \"<string>\", line 2, in <module>\n"
                              "NameError: name 'x' isn't defined\n"
                              "after is plain";

TEST_P(PythonHighlighterTest, ColoursEveryCharacterOfThePiece)
{
    const TColourCase &Case = GetParam();
    QTextDocument Document;
    TPythonHighlighter Highlighter(&Document);
    SettleHighlighter(Document);
    Document.setPlainText(QString::fromUtf8(Case.Source));

    const QTextBlock Block = Document.findBlockByNumber(Case.Line);
    const QString Piece = QString::fromUtf8(Case.Piece);
    // indexOf takes the first match, so each Piece must first occur where it is meant. For
    // example, "i" in ">>> for i in range(3):" hits the loop variable, not the i of "in".
    const int Start = Block.text().indexOf(Piece);
    ASSERT_GE(Start, 0) << Case.Piece;
    for (int i = Start; i < Start + Piece.size(); ++i) {
        const std::optional<QTextCharFormat> Format = FormatAt(Block, i);
        if (Case.Kind) {
            ASSERT_TRUE(Format.has_value()) << "character " << i << " of " << Case.Source;
            EXPECT_EQ(*Format, Highlighter.Format(*Case.Kind)) << "character " << i << " of " << Case.Source;
        } else {
            EXPECT_FALSE(Format.has_value()) << "character " << i << " of " << Case.Source;
        }
    }
}

// A string opened with one quote ends with its line, so "if" on the next prompt line is a keyword
// again. A triple quote keeps the string open across later lines until it closes, and a ''' string
// is not closed by """ inside it.
INSTANTIATE_TEST_SUITE_P(
    Typed, PythonHighlighterTest,
    ::testing::Values(TColourCase{">>> for i in range(3):", 0, "for", TKind::Keyword},
                      TColourCase{">>> for i in range(3):", 0, "in", TKind::Keyword},
                      TColourCase{">>> for i in range(3):", 0, "range", TKind::Builtin},
                      TColourCase{">>> for i in range(3):", 0, "3", TKind::Number},
                      TColourCase{">>> for i in range(3):", 0, "i", std::nullopt},
                      TColourCase{">>> for i in range(3):", 0, ">>> ", std::nullopt},
                      TColourCase{">>> format = 1", 0, "format", std::nullopt},
                      TColourCase{">>> x = 0x1F + 1.5e-3", 0, "0x1F", TKind::Number},
                      TColourCase{">>> x = 0x1F + 1.5e-3", 0, "1.5e-3", TKind::Number},
                      TColourCase{">>> v2 = 2", 0, "v2", std::nullopt},
                      TColourCase{">>> print('a # b')  # note", 0, "'a # b'", TKind::String},
                      TColourCase{">>> print('a # b')  # note", 0, "# note", TKind::Comment},
                      TColourCase{">>> s = \"it's \\\" ok\"", 0, "\"it's \\\" ok\"", TKind::String},
                      TColourCase{">>> s = rb'\\d'", 0, "rb'\\d'", TKind::String},
                      TColourCase{">>> s = f\"{x}\"", 0, "f\"{x}\"", TKind::String},
                      TColourCase{">>> s = 'open", 0, "'open", TKind::String},
                      TColourCase{">>> s = 'open\n... if x:", 1, "if", TKind::Keyword},
                      TColourCase{">>> d = \"\"\"one\n... two if\n... three\"\"\" if", 1, "two if", TKind::String},
                      TColourCase{">>> d = \"\"\"one\n... two if\n... three\"\"\" if", 2, "three\"\"\"", TKind::String},
                      TColourCase{">>> d = \"\"\"one\n... two if\n... three\"\"\" if", 2, "if", TKind::Keyword},
                      TColourCase{">>> d = '''a\"\"\"\n... b'''\n... True", 2, "True", TKind::Keyword},
                      TColourCase{">>> print(\"안녕\")", 0, "\"안녕\"", TKind::String},
                      TColourCase{">>> 변수 = None", 0, "None", TKind::Keyword}));

// What programs print stays plain; error reports stand out.
INSTANTIATE_TEST_SUITE_P(
    Printed, PythonHighlighterTest,
    ::testing::Values(
        TColourCase{"What is your name? ", 0, "What is your name? ", std::nullopt},
        TColourCase{"for 3 'in' # range", 0, "for 3 'in' # range", std::nullopt},
        TColourCase{">>> s = '''a\nb if\n... c", 1, "b if", std::nullopt},
        TColourCase{Traceback, 0, "Traceback (most recent call last):", TKind::Error},
        TColourCase{Traceback, 1, "  File \"<string>\", line 2, in <module>", TKind::Error},
        TColourCase{Traceback, 2, "NameError: name 'x' isn't defined", TKind::Error},
        TColourCase{Traceback, 3, "after is plain", std::nullopt},
        TColourCase{"Traceback (most recent call last):\n  File \"<stdin>\", line 1\nSyntaxError: invalid syntax\n"
                    ">>> print(1)",
                    3, "print", TKind::Builtin}));

TEST(PythonHighlighter, ClosingATripleQuoteLaterRecoloursTheFollowingLines)
{
    QTextDocument Document;
    TPythonHighlighter Highlighter(&Document);
    SettleHighlighter(Document);
    Document.setPlainText(QStringLiteral(">>> x = '''\n... while True:\n... '''"));
    const QTextBlock Inside = Document.findBlockByNumber(1);
    ASSERT_TRUE(FormatAt(Inside, 4).has_value());
    EXPECT_EQ(*FormatAt(Inside, 4), Highlighter.Format(TKind::String));

    QTextCursor Cursor(&Document);
    Cursor.setPosition(Document.firstBlock().position() + 8);
    Cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    Cursor.insertText(QStringLiteral("1"));

    const QTextBlock After = Document.findBlockByNumber(1);
    ASSERT_TRUE(FormatAt(After, 4).has_value());
    EXPECT_EQ(*FormatAt(After, 4), Highlighter.Format(TKind::Keyword));
}

} // namespace
