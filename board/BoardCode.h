#pragma once

#include <optional>
#include <string>
#include <vector>

// What to queue for one board request: whether it first empties the queue and interrupts the
// board with Ctrl-C, and the entries to send, each written to the port as one piece.
struct TBoardRequest {
    bool NeedStop = false;
    std::vector<std::string> Entries;
    // The lines are the link's own, not the student's: their echo is hidden from the terminal.
    bool Hidden = false;
};

// Builds the texts sent to the board's prompt: programs framed to run as one unit, files
// written to the board's flash and the terminal's command words.
class TBoardCode
{
public:
    static constexpr const char *LineEnd = "\n\r";
    static constexpr const char *CtrlC = "\x03";
    // At the normal prompt, a soft reset.
    static constexpr const char *CtrlD = "\x04";
    // Restarts the board from its prompt.
    static constexpr const char *ResetLine = "import machine; machine.reset()";
    // The line the board library's boot.py prints once it is done, before main.py runs.
    static constexpr const char *StartedMarker = "### System.Started";
    // The board's line carrying one line of a viewed file exactly, escaped as TBoardFile's
    // text records are.
    static constexpr const char *ViewRecord = "### System.View: ";

    // AText as a Python string literal in AQuote quotes that gives back exactly AText, for
    // names and texts written into board code. With AAsciiOnly the literal is printable ASCII,
    // characters beyond it written as escapes, as the board's prompt takes nothing else; the
    // raw REPL takes every byte, so its programs may keep them as they are.
    static std::string PythonString(const std::string &AText, char AQuote = '\'', bool AAsciiOnly = true);
    // A literal whose value, written to a file opened in binary mode, is exactly AData: a text
    // literal when AData is UTF-8, else a bytes literal; printable ASCII with AAsciiOnly, else
    // as RawBytesLiteral writes it.
    static std::string DataLiteral(const std::string &AData, bool AAsciiOnly = true);
    // A bytes literal for the raw REPL, which passes every byte: each byte stands as it is but
    // for those the raw REPL acts on (Ctrl-A to Ctrl-D), NUL, the line ends the parser would
    // turn into one another, the quote and the backslash.
    static std::string RawBytesLiteral(const std::string &AData);
    // AText with its placeholders filled in: "{mod}" is a percent sign (which pages cannot
    // pass) and "@@NOW" the board clock's tuple for the present moment.
    static std::string FillPlaceholders(const std::string &AText);
    // A prepared line made ready for a single-quoted string on the board, placeholders filled.
    static std::string EscapeLine(const std::string &APreparedLine);
    // One line, printable ASCII, that gives the board an input() which takes any UTF-8
    // answer (the board's own keeps ASCII only); sent before a program that may ask.
    static std::string InputLine();
    // Whether a program may call input(), so that InputLine() is to go first.
    static bool AsksInput(const std::string &ASource);
    // The temporary name a file is written under until it is complete.
    static std::string TemporaryName(const std::string &AFilename);

    // Board code that gives the complete temporary file its own name, in place of the old file.
    static std::string ReplaceFile(const std::string &AFilename);
    // The same for names that board code gives as Python expressions, indented by AIndent.
    static std::string ReplaceFile(const std::string &ATemporary, const std::string &AName, const std::string &AIndent);

    static std::vector<std::string> RunCode(const std::string &AText);
    // A program of the link's own, framed line by line as it stands: no comment is cut, no
    // indentation changed and no placeholder filled.
    static std::vector<std::string> RunAsIs(const std::string &AText);
    // Writes the file byte for byte under its temporary name, then gives it its own name.
    static std::vector<std::string> SaveToFile(const std::string &AFilename, const std::string &AText);
    // The program of a command word ("/list", "/view NAME", "/run NAME", "/del NAME" and
    // "turnoff_pins()"), line by line, and whether whatever the board runs is interrupted first;
    // none for other text.
    struct TCommandWord {
        bool NeedStop = false;
        std::vector<std::string> Lines;
    };
    static std::optional<TCommandWord> CommandWord(const std::string &AText);
    // The command words' programs, or the text as one line.
    static TBoardRequest WriteLn(const std::string &AText);
    // Whether a line is one that the link and the program type for themselves rather than for
    // the student: the clean-up after a stop, restarting and formatting, the library exchange.
    static bool IsTransferLine(const std::string &AText);

private:
    static std::string do_Escape(const std::string &ALine);
    static std::vector<std::string> do_Program(const std::vector<std::string> &AEscapedLines);
    static std::vector<std::string> do_FixedProgram(const std::vector<std::string> &AFixedLines);
    static std::string do_Line(const std::string &AText);
    static std::string do_FileName(const std::string &AText, std::size_t AWordLength, bool AAddExtension);
};
