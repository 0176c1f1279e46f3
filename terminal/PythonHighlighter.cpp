/*
 * QSyntaxHighlighter calls highlightBlock for each line, and the block state carries two things to
 * the next line: a triple-quoted string left open and a traceback still going on. A line that
 * starts with the traceback header turns red, and so does each line after it. Such a line keeps
 * the state while it is indented; the first unindented one is red too and ends the report. Lines
 * starting with a prompt are scanned by do_Python from after the prompt, one character at a time,
 * for comments, names, strings (through do_String) and numbers. Every other line gets no format
 * and resets the state.
 */
#include "terminal/PythonHighlighter.h"

#include "board/TracebackReader.h"

#include <QSet>
#include <QStringView>

namespace {

// ">>> " and "... ", the board's prompts, before each typed line.
constexpr int PromptLength = 4;

// The views point into string literals, which live as long as the program, so the static set stays
// valid.
const QSet<QStringView> &Keywords()
{
    static const QSet<QStringView> Words{
        u"False", u"None",     u"True",  u"and",    u"as",   u"assert", u"async",  u"await",    u"break",
        u"class", u"continue", u"def",   u"del",    u"elif", u"else",   u"except", u"finally",  u"for",
        u"from",  u"global",   u"if",    u"import", u"in",   u"is",     u"lambda", u"nonlocal", u"not",
        u"or",    u"pass",     u"raise", u"return", u"try",  u"while",  u"with",   u"yield"};
    return Words;
}

// Exception is coloured as a built-in name too.
const QSet<QStringView> &Builtins()
{
    static const QSet<QStringView> Words{
        u"abs",   u"all",        u"any",        u"bin",      u"bool",      u"bytearray", u"bytes",    u"callable",
        u"chr",   u"dict",       u"dir",        u"divmod",   u"enumerate", u"eval",      u"exec",     u"filter",
        u"float", u"getattr",    u"globals",    u"hasattr",  u"hash",      u"hex",       u"id",       u"input",
        u"int",   u"isinstance", u"issubclass", u"iter",     u"len",       u"list",      u"locals",   u"map",
        u"max",   u"min",        u"next",       u"object",   u"oct",       u"open",      u"ord",      u"pow",
        u"print", u"range",      u"repr",       u"reversed", u"round",     u"set",       u"setattr",  u"sorted",
        u"str",   u"sum",        u"super",      u"tuple",    u"type",      u"zip",       u"Exception"};
    return Words;
}

// Matching ignores case, so "Rb" and "BR" count as prefixes; the size check skips building a
// lowered copy for longer words.
bool IsStringPrefix(QStringView AWord)
{
    static const QSet<QStringView> Prefixes{u"r", u"b", u"f", u"u", u"rb", u"br", u"fr", u"rf"};
    return AWord.size() <= 2 && Prefixes.contains(AWord.toString().toLower());
}

// isLetter accepts letters of any script, not just ASCII ones.
bool IsIdentifierStart(QChar AChar)
{
    return AChar.isLetter() || AChar == u'_';
}

bool IsIdentifierPart(QChar AChar)
{
    return AChar.isLetterOrNumber() || AChar == u'_';
}

bool IsQuote(QChar AChar)
{
    return AChar == u'\'' || AChar == u'"';
}

// Italic is set explicitly either way, so only the comment format is italic.
QTextCharFormat MakeFormat(QRgb AColour, bool ABold = false, bool AItalic = false)
{
    QTextCharFormat Result;
    Result.setForeground(QColor(AColour));
    if (ABold)
        Result.setFontWeight(QFont::Bold);
    Result.setFontItalic(AItalic);
    return Result;
}

} // namespace

TPythonHighlighter::TPythonHighlighter(QTextDocument *ADocument)
    : QSyntaxHighlighter(ADocument), FKeyword(MakeFormat(0x000080, true)), FBuiltin(MakeFormat(0x008080)),
      FNumber(MakeFormat(0x0000FF)), FString(MakeFormat(0x008000)), FComment(MakeFormat(0x808080, false, true)),
      FError(MakeFormat(0xC00000))
{}

// Comment breaks out of the switch to the return below, which also serves any value outside the
// enum.
const QTextCharFormat &TPythonHighlighter::Format(TTokenKind AKind) const
{
    switch (AKind) {
    case TTokenKind::Keyword:
        return FKeyword;
    case TTokenKind::Builtin:
        return FBuiltin;
    case TTokenKind::Number:
        return FNumber;
    case TTokenKind::String:
        return FString;
    case TTokenKind::Error:
        return FError;
    case TTokenKind::Comment:
        break;
    }
    return FComment;
}

// Colours the string that begins at AStart (prefix included) and whose body begins at AFrom;
// answers the position after it. A triple-quoted string left open carries into the next line.
int TPythonHighlighter::do_String(const QString &AText, int AStart, int AFrom, QChar AQuote, bool ATriple)
{
    const int Length = AText.size();
    int i = AFrom;
    while (i < Length) {
        // A backslash skips the next character, so an escaped quote does not close the string; a
        // backslash at the line end steps past it and ends the loop.
        if (AText[i] == u'\\') {
            i += 2;
            continue;
        }
        if (AText[i] == AQuote) {
            if (!ATriple) {
                ++i;
                setFormat(AStart, i - AStart, FString);
                return i;
            }
            // In a triple-quoted string, a single quote of the same kind is just body; only three
            // in a row close it.
            if (i + 2 < Length && AText[i + 1] == AQuote && AText[i + 2] == AQuote) {
                i += 3;
                setFormat(AStart, i - AStart, FString);
                return i;
            }
        }
        ++i;
    }
    // Reaching the line end, the rest of the line is coloured. A single-quoted string left open
    // does not carry on, since the state stays the bsNormal set in highlightBlock.
    setFormat(AStart, Length - AStart, FString);
    if (ATriple)
        setCurrentBlockState(AQuote == u'\'' ? bsSingleTriple : bsDoubleTriple);
    return Length;
}

void TPythonHighlighter::highlightBlock(const QString &AText)
{
    // The state is reset first, so a line that leaves nothing open never passes on an older state.
    setCurrentBlockState(bsNormal);
    const int Previous = previousBlockState();
    // The header is checked before the continuation, so a new traceback starts afresh even right
    // after another.
    if (AText.startsWith(QLatin1String(TTracebackReader::Header))) {
        setFormat(0, AText.size(), FError);
        setCurrentBlockState(bsTraceback);
        return;
    }
    if (Previous == bsTraceback) {
        // The frames are indented; the first line that is not names the error and ends the report.
        setFormat(0, AText.size(), FError);
        if (AText.startsWith(u' '))
            setCurrentBlockState(bsTraceback);
        return;
    }
    // A printed line between typed lines resets the state, so a triple-quoted string is only
    // continued by the next line if it is typed.
    if (AText.startsWith(u">>> ") || AText.startsWith(u"... "))
        do_Python(AText, PromptLength);
}

// Colours the Python of a typed line from AFrom on; a triple-quoted string left open by the
// typed line before goes on at the start.
void TPythonHighlighter::do_Python(const QString &AText, int AFrom)
{
    const int Length = AText.size();
    int i = AFrom;
    const int Previous = previousBlockState();
    // A continued string has no opening quote; it is coloured from just after the prompt.
    if (Previous == bsSingleTriple || Previous == bsDoubleTriple)
        i = do_String(AText, AFrom, AFrom, Previous == bsSingleTriple ? u'\'' : u'"', true);

    while (i < Length) {
        const QChar Char = AText[i];
        // Strings are consumed whole before this point, so a '#' found here is always outside one.
        if (Char == u'#') {
            setFormat(i, Length - i, FComment);
            return;
        }
        if (IsQuote(Char) || IsIdentifierStart(Char)) {
            int Start = i;
            if (IsIdentifierStart(Char)) {
                while (i < Length && IsIdentifierPart(AText[i]))
                    ++i;
                const QStringView Word = QStringView(AText).mid(Start, i - Start);
                // A prefix directly before a quote falls through to the string below, keeping
                // Start on the prefix: for f"x", all of f"x" is coloured.
                if (!(i < Length && IsQuote(AText[i]) && IsStringPrefix(Word))) {
                    if (Keywords().contains(Word))
                        setFormat(Start, i - Start, FKeyword);
                    else if (Builtins().contains(Word))
                        setFormat(Start, i - Start, FBuiltin);
                    continue;
                }
            }
            const QChar Quote = AText[i];
            // For three quotes in a row the body starts after them; for '' followed by another
            // character, the body starts at the second quote, which closes the empty string at
            // once.
            const bool Triple = i + 2 < Length && AText[i + 1] == Quote && AText[i + 2] == Quote;
            i = do_String(AText, Start, i + (Triple ? 3 : 1), Quote, Triple);
            continue;
        }
        // A number starts with a digit, or with a dot before a digit, as in .5.
        if (Char.isDigit() || (Char == u'.' && i + 1 < Length && AText[i + 1].isDigit())) {
            const int Start = i;
            while (i < Length) {
                const QChar Part = AText[i];
                // Letters, digits and underscores continue the number, as in 0x1F, 10j or 1_000. A
                // sign continues it only right after e or E outside hex, so 1e-5 is one number
                // while 0x1e-5 stops at the '-'.
                const bool Exponent = (Part == u'+' || Part == u'-') && i > Start
                                      && (AText[i - 1] == u'e' || AText[i - 1] == u'E')
                                      && !AText.mid(Start, 2).startsWith(u"0x", Qt::CaseInsensitive);
                if (!(IsIdentifierPart(Part) || Part == u'.' || Exponent))
                    break;
                ++i;
            }
            setFormat(Start, i - Start, FNumber);
            continue;
        }
        // Operators, blanks and other signs stay plain.
        ++i;
    }
}
