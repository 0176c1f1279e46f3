#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

// Colours the board console: the Python typed at the board's prompt (keywords, built-in names,
// numbers, strings, comments, in lines that begin with the prompt ">>> " or "... "), the board's
// error reports (tracebacks) in red, and leaves what programs print plain.
class TPythonHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    enum class TTokenKind { Keyword, Builtin, Number, String, Comment, Error };

    explicit TPythonHighlighter(QTextDocument *ADocument);

    const QTextCharFormat &Format(TTokenKind AKind) const;

protected:
    void highlightBlock(const QString &AText) override;

private:
    // Block states: a typed line may end inside a triple-quoted string that the next typed line
    // continues; a traceback goes on while its lines are indented.
    enum TBlockState { bsNormal = 0, bsSingleTriple = 1, bsDoubleTriple = 2, bsTraceback = 3 };

    void do_Python(const QString &AText, int AFrom);
    int do_String(const QString &AText, int AStart, int AFrom, QChar AQuote, bool ATriple);

    QTextCharFormat FKeyword;
    QTextCharFormat FBuiltin;
    QTextCharFormat FNumber;
    QTextCharFormat FString;
    QTextCharFormat FComment;
    QTextCharFormat FError;
};
