#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

// Colours Python source (keywords, built-in names, numbers, strings, comments) in a text document.
class TPythonHighlighter : public QSyntaxHighlighter {
  Q_OBJECT
public:
  enum class TTokenKind { Keyword, Builtin, Number, String, Comment };

  explicit TPythonHighlighter(QTextDocument *ADocument);

  const QTextCharFormat &Format(TTokenKind AKind) const;

protected:
  void highlightBlock(const QString &AText) override;

private:
  // Block states: a line may end inside a triple-quoted string that the next line continues.
  enum TBlockState { bsNormal = 0, bsSingleTriple = 1, bsDoubleTriple = 2 };

  int do_String(const QString &AText, int AStart, int AFrom, QChar AQuote, bool ATriple);

  QTextCharFormat FKeyword;
  QTextCharFormat FBuiltin;
  QTextCharFormat FNumber;
  QTextCharFormat FString;
  QTextCharFormat FComment;
};
