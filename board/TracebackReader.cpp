#include "board/TracebackReader.h"

#include "support/ZunaLibBase.h"

#include <charconv>

namespace {

std::string WithoutLineEnd(const std::string &AText)
{
    const auto End = AText.find_last_not_of("\r\n");
    return End == std::string::npos ? std::string() : AText.substr(0, End + 1);
}

} // namespace

bool TTracebackReader::Execute(const std::string &AText)
{
    const std::string Line = WithoutLineEnd(AText);
    // A program stopped while input() waits prints its report after the question, on its line.
    if (Line.ends_with(Header)) {
        Clear();
        FInTraceback = true;
        return false;
    }
    if (!FInTraceback)
        return false;
    // The frames are indented; the first line that is not names the exception.
    if (Line.starts_with(" ")) {
        do_Frame(Line);
        return false;
    }
    FInTraceback = false;
    do_Exception(Line);
    return true;
}

void TTracebackReader::Clear()
{
    FInTraceback = false;
    FStringLine = 0;
    FStdinLine = 0;
    FError.clear();
    FMessage.clear();
}

// A frame reads: File "<name>", line <number>[, in <function>]
void TTracebackReader::do_Frame(const std::string &ALine)
{
    const std::string Frame = Trim(ALine);
    const std::string Start = "File \"";
    const std::string Middle = "\", line ";
    const auto NameEnd = Frame.find(Middle, Start.size());
    if (!Frame.starts_with(Start) || NameEnd == std::string::npos)
        return;
    const std::string Name = Frame.substr(Start.size(), NameEnd - Start.size());
    const char *Digits = Frame.c_str() + NameEnd + Middle.size();
    int Number = 0;
    if (std::from_chars(Digits, Frame.c_str() + Frame.size(), Number).ec != std::errc() || Number <= 0)
        return;
    if (Name == "<string>")
        FStringLine = Number;
    else if (Name == "<stdin>")
        FStdinLine = Number;
}

// The exception line reads: Name: message (the message may be empty).
void TTracebackReader::do_Exception(const std::string &ALine)
{
    const auto Colon = ALine.find(':');
    FError = Trim(ALine.substr(0, Colon));
    FMessage = Colon == std::string::npos ? std::string() : Trim(ALine.substr(Colon + 1));
}
