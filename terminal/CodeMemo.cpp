/*
 * Shows growing text output with line numbers beside it. AppendText writes at the document end,
 * turns every CR, LF or CR LF into one line break, carries a CR that ends one chunk over to the
 * next, and breaks lines longer than MaxLineLength. LimitLines drops lines from the top. A child
 * gutter widget takes its width and its painting from the memo, the memo resets the viewport
 * margin when the gutter width changes, and the scroll bar is tracked so the view stays at the end
 * while the reader is there.
 */
#include "terminal/CodeMemo.h"

#include "terminal/PythonHighlighter.h"

#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

namespace {

// The gutter beside the text; the memo measures and paints it.
class TLineNumberGutter : public QWidget
{
public:
    explicit TLineNumberGutter(TCodeMemo *AMemo) : QWidget(AMemo), FMemo(AMemo) {}

    QSize sizeHint() const override { return QSize(FMemo->GutterWidth(), 0); }

protected:
    void paintEvent(QPaintEvent *AEvent) override { FMemo->PaintGutter(this, AEvent->rect()); }

private:
    TCodeMemo *FMemo;
};

const QColor GutterBackground(0xF0F0F0);
const QColor GutterText(0x808080);
constexpr int GutterPadding = 4;

} // namespace

TCodeMemo::TCodeMemo(QWidget *AParent)
    : QPlainTextEdit(AParent), FGutter(new TLineNumberGutter(this)), FHighlighter(new TPythonHighlighter(document()))
{
    // Output only grows and is trimmed from the top; an undo history would keep all of it alive.
    setUndoRedoEnabled(false);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &TCodeMemo::do_UpdateMargins);
    connect(this, &QPlainTextEdit::updateRequest, this, &TCodeMemo::do_UpdateGutter);
    // A new width or height lays the lines out anew: output shown up to its end is shown up to its
    // end again, while output scrolled back stays where the reader is.
    QScrollBar *Bar = verticalScrollBar();
    connect(Bar, &QScrollBar::valueChanged, this, [this, Bar](int AValue) { FAtEnd = AValue == Bar->maximum(); });
    connect(Bar, &QScrollBar::rangeChanged, this, [this, Bar](int, int AMaximum) {
        if (FAtEnd)
            Bar->setValue(AMaximum);
    });
    do_UpdateMargins();
}

TCodeMemo::~TCodeMemo() = default;

void TCodeMemo::AppendText(const QString &AText)
{
    if (AText.isEmpty())
        return;
    QString Text;
    Text.reserve(AText.size());
    const int Length = AText.size();
    int i = 0;
    // The last chunk ended in CR and this one starts with LF: the pair already made one line
    // break, so the LF is skipped.
    if (FPendingCR && AText[0] == u'\n')
        i = 1;
    // A block's length counts its separator, so one is taken off to get the characters already on
    // the last line, and wrapping continues from there.
    int Column = document()->lastBlock().length() - 1;
    for (; i < Length; ++i) {
        const QChar Char = AText[i];
        if (Char == u'\r' || Char == u'\n') {
            Text += u'\n';
            Column = 0;
            if (Char == u'\r' && i + 1 < Length && AText[i + 1] == u'\n')
                ++i;
            continue;
        }
        // Once a line holds MaxLineLength characters, a break is inserted before the next one.
        if (Column == MaxLineLength) {
            Text += u'\n';
            Column = 0;
        }
        Text += Char;
        ++Column;
    }
    // Judged on the raw chunk, so a trailing CR is remembered even though it has already become a
    // break.
    FPendingCR = AText.back() == u'\r';
    if (Text.isEmpty())
        return;
    QTextCursor Cursor(document());
    Cursor.movePosition(QTextCursor::End);
    Cursor.insertText(Text);
}

void TCodeMemo::AppendLine(const QString &ALine)
{
    QTextCursor Cursor(document());
    Cursor.movePosition(QTextCursor::End);
    Cursor.beginEditBlock();
    // The line starts on a block of its own, and the pending CR is cleared so that a leading LF in
    // ALine is not swallowed.
    if (!Cursor.block().text().isEmpty())
        Cursor.insertText(QStringLiteral("\n"));
    FPendingCR = false;
    Cursor.endEditBlock();
    AppendText(ALine);
    AppendText(QStringLiteral("\n"));
}

int TCodeMemo::LineCount() const
{
    // An empty block after the last line break is not counted as a line.
    return document()->blockCount() - (document()->lastBlock().text().isEmpty() ? 1 : 0);
}

void TCodeMemo::LimitLines(int AMaxLines)
{
    const int Surplus = LineCount() - AMaxLines;
    if (Surplus <= 0)
        return;
    QTextCursor Cursor(document());
    Cursor.movePosition(QTextCursor::Start);
    Cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, Surplus);
    // When fewer than Surplus blocks follow the start, the cursor stops short, so everything is
    // selected.
    if (Cursor.blockNumber() < Surplus)
        Cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    Cursor.removeSelectedText();
}

void TCodeMemo::MoveCaretToEnd()
{
    QTextCursor Cursor = textCursor();
    Cursor.movePosition(QTextCursor::End);
    setTextCursor(Cursor);
    ensureCursorVisible();
}

void TCodeMemo::Clear()
{
    clear();
    FPendingCR = false;
}

int TCodeMemo::GutterWidth() const
{
    int Digits = 1;
    for (int Count = qMax(1, document()->blockCount()); Count >= 10; Count /= 10)
        ++Digits;
    // Leaves room for at least two digits: 1234 blocks give four digit widths plus the padding on
    // both sides.
    return 2 * GutterPadding + fontMetrics().horizontalAdvance(u'9') * qMax(Digits, 2);
}

void TCodeMemo::PaintGutter(QWidget *AGutter, const QRect &ARect)
{
    QPainter Painter(AGutter);
    Painter.fillRect(ARect, GutterBackground);
    Painter.setPen(GutterText);
    Painter.setFont(font());
    const int Width = AGutter->width() - GutterPadding;
    const int Height = fontMetrics().height();
    QTextBlock Block = firstVisibleBlock();
    // Line tops are walked in viewport coordinates from the first visible block, and drawing stops
    // below the rectangle to repaint.
    int Top = qRound(blockBoundingGeometry(Block).translated(contentOffset()).top());
    while (Block.isValid() && Top <= ARect.bottom()) {
        const int Bottom = Top + qRound(blockBoundingRect(Block).height());
        if (Block.isVisible() && Bottom >= ARect.top())
            Painter.drawText(0, Top, Width, Height, Qt::AlignRight, QString::number(Block.blockNumber() + 1));
        Block = Block.next();
        Top = Bottom;
    }
}

void TCodeMemo::resizeEvent(QResizeEvent *AEvent)
{
    QPlainTextEdit::resizeEvent(AEvent);
    const QRect Contents = contentsRect();
    FGutter->setGeometry(QRect(Contents.left(), Contents.top(), GutterWidth(), Contents.height()));
}

void TCodeMemo::do_UpdateMargins()
{
    const int Width = GutterWidth();
    // The margins change only when the width does, which avoids a relayout on every added block.
    if (viewportMargins().left() == Width)
        return;
    setViewportMargins(Width, 0, 0, 0);
    const QRect Contents = contentsRect();
    FGutter->setGeometry(QRect(Contents.left(), Contents.top(), Width, Contents.height()));
}

void TCodeMemo::do_UpdateGutter(const QRect &ARect, int ADy)
{
    // Scrolling the text scrolls the gutter by the same amount; otherwise only the reported strip
    // is repainted.
    if (ADy != 0)
        FGutter->scroll(0, ADy);
    else
        FGutter->update(0, ARect.y(), FGutter->width(), ARect.height());
}
