#include "app/MainWindow/LineByLine.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "board/Transfer.h"
#include "core/PromptLine.h"
#include "support/ZunaLibBase.h"

namespace {

constexpr int IndentWidth = 4;

// Where a line leaves the reading of the program: inside a string, inside brackets, or
// continued by a backslash at its end. Only these carry a statement over to the next line.
struct TScan {
    char Quote = 0;
    bool Triple = false;
    int Depth = 0;
    bool Continued = false;

    bool InsideStatement() const { return Quote != 0 || Depth > 0 || Continued; }

    void Line(const std::string &ALine)
    {
        Continued = false;
        bool EndEscaped = false;
        for (std::size_t At = 0; At < ALine.size(); ++At) {
            const char C = ALine[At];
            if (C == '\\') {
                EndEscaped = At + 1 == ALine.size();
                ++At;
                continue;
            }
            if (Quote != 0) {
                if (C == Quote && (!Triple || ALine.compare(At, 3, std::string(3, Quote)) == 0)) {
                    At += Triple ? 2 : 0;
                    Quote = 0;
                }
            } else if (C == '#') {
                break;
            } else if (C == '\'' || C == '"') {
                Quote = C;
                Triple = ALine.compare(At, 3, std::string(3, C)) == 0;
                At += Triple ? 2 : 0;
            } else if (C == '(' || C == '[' || C == '{') {
                ++Depth;
            } else if ((C == ')' || C == ']' || C == '}') && Depth > 0) {
                --Depth;
            }
        }
        Continued = EndEscaped;
        // A quoted string ends with its line unless a backslash carries it on.
        if (Quote != 0 && !Triple && !EndEscaped)
            Quote = 0;
    }
};

bool StartsWithWord(const std::string &AText, std::initializer_list<const char *> AWords)
{
    for (const char *Word : AWords) {
        const std::string Text(Word);
        if (AText.compare(0, Text.size(), Text) == 0
            && (AText.size() == Text.size()
                || !(std::isalnum(static_cast<unsigned char>(AText[Text.size()])) || AText[Text.size()] == '_')))
            return true;
    }
    return false;
}

// The prompt keeps reading after these until an empty line.
bool OpensBlock(const std::string &AStripped)
{
    return AStripped[0] == '@'
           || StartsWithWord(AStripped, {"if", "while", "for", "try", "with", "def", "class", "async"});
}

// Lines that go on the statement above them at the same indentation.
bool ContinuesBlock(const std::string &AStripped)
{
    return StartsWithWord(AStripped, {"elif", "else", "except", "finally"});
}

// A tab at the prompt asks it to complete a word, so indentation is typed as blanks.
std::string WithBlankIndent(const std::string &ALine)
{
    std::size_t Tabs = 0;
    while (Tabs < ALine.size() && ALine[Tabs] == '\t')
        ++Tabs;
    return std::string(Tabs * IndentWidth, ' ') + ALine.substr(Tabs);
}

} // namespace

TLineByLine::TLineByLine(TSender ASender, TProgress AProgress)
    : FSender(std::move(ASender)), FProgress(std::move(AProgress))
{}

std::vector<std::vector<std::string>> TLineByLine::Statements(const std::string &AText)
{
    std::vector<std::vector<std::string>> Result;
    std::vector<std::string> Current;
    bool BlockOpen = false;
    bool AfterDecorator = false;
    TScan Scan;
    auto Close = [&] {
        if (Current.empty())
            return;
        if (BlockOpen)
            Current.emplace_back();
        Result.push_back(std::move(Current));
        Current.clear();
        BlockOpen = false;
    };
    for (const std::string &Raw : SplitLines(AText)) {
        if (Scan.InsideStatement()) {
            // Text inside a string is typed as it stands; bracketed lines are indentation.
            Current.push_back(Scan.Quote != 0 ? Raw : WithBlankIndent(Raw));
            Scan.Line(Current.back());
            continue;
        }
        const std::string Line = WithBlankIndent(Raw);
        const std::string Stripped = Trim(Line);
        if (Stripped.empty() || Stripped[0] == '#')
            continue;
        if (Line[0] != ' ') {
            if (!AfterDecorator && !(BlockOpen && ContinuesBlock(Stripped))) {
                Close();
                BlockOpen = OpensBlock(Stripped);
            }
            AfterDecorator = Stripped[0] == '@';
        }
        Current.push_back(Line);
        Scan.Line(Line);
    }
    Close();
    return Result;
}

bool TLineByLine::Start(const std::string &AText)
{
    Cancel();
    std::vector<std::vector<std::string>> Prepared = Statements(AText);
    TPromptLine::TState State;
    for (std::vector<std::string> &Statement : Prepared)
        for (std::string &Line : Statement) {
            const TPromptLine::TResult Result = TPromptLine::Prepare(Line, State);
            if (!Result.Ok()) {
                if (FOnRefused)
                    FOnRefused(TPromptLine::RefusedText(Result, Trim(Line)));
                return false;
            }
            Line = Result.Line;
        }
    FStatements = std::move(Prepared);
    FNext = 0;
    FRunning = true;
    FProgress(0, static_cast<int>(FStatements.size()));
    do_Next();
    return true;
}

// The statements after a failed one would only fail in turn.
void TLineByLine::Follow()
{
    if (!FRunning || !FTyping || !FTyping->Ended())
        return;
    if (!FTyping->ErrorText().empty()) {
        Cancel();
        return;
    }
    FProgress(static_cast<int>(FNext), static_cast<int>(FStatements.size()));
    do_Next();
}

void TLineByLine::Cancel()
{
    FRunning = false;
    FStatements.clear();
    FTyping.reset();
}

void TLineByLine::do_Next()
{
    if (FNext >= FStatements.size()) {
        Cancel();
        return;
    }
    FTyping = TTransfer::Typed(FStatements[FNext++]);
    FSender(FTyping);
}
