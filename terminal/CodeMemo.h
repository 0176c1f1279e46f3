#pragma once

#include <QPlainTextEdit>
#include <QString>

class TPythonHighlighter;

// Read-only output area with a line-number gutter and Python colouring that takes raw text in
// pieces, the way a terminal receives it.
class TCodeMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    // A longer line goes on in the next line, as a terminal wraps it, so that no line costs more
    // than this to lay out.
    static constexpr int MaxLineLength = 1024;

    explicit TCodeMemo(QWidget *AParent = nullptr);
    ~TCodeMemo() override;

    // Appends raw text at the end: CR LF, a lone CR or a lone LF each end a line, also when a
    // CR LF pair is split between two pieces; a piece that ends mid-line is continued by the next,
    // up to MaxLineLength characters.
    void AppendText(const QString &AText);
    // Adds a line of its own: a started last line is ended first, and the new line is ended.
    void AppendLine(const QString &ALine);
    // Lines as a text list counts them: a final line end opens no extra line.
    int LineCount() const;
    // Deletes the first lines, in one edit, until at most AMaxLines remain.
    void LimitLines(int AMaxLines);
    void MoveCaretToEnd();
    void Clear();

    int GutterWidth() const;
    void PaintGutter(QWidget *AGutter, const QRect &ARect);

protected:
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    void do_UpdateMargins();
    void do_UpdateGutter(const QRect &ARect, int ADy);

    QWidget *FGutter;
    TPythonHighlighter *FHighlighter;
    // The last piece ended in CR: a LF opening the next piece belongs to that line end.
    bool FPendingCR = false;
    // The output is scrolled to its end, where it stays when it is laid out anew.
    bool FAtEnd = true;
};
