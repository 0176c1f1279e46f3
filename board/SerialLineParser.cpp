#include "board/SerialLineParser.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <utility>

#include "board/BoardCode.h"
#include "board/BoardEventCall.h"
#include "board/BoardFile.h"
#include "board/LineExchange.h"
#include "core/JsonData.h"
#include "core/MultiLanguage.h"
#include "support/DebugTools.h"
#include "support/ZunaLibBase.h"

namespace {

const std::string LineEnd = "\r\n";
const std::string BoardEventMarker = "### System.Line.";
// Lines that begin so are never shown as they stand: marker lines and the board's banner.
constexpr std::string_view MarkerStart = "### ";
constexpr std::string_view BannerStart = "MicroPython v";

std::string LowerCase(std::string AText)
{
    std::transform(AText.begin(), AText.end(), AText.begin(),
                   [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    return AText;
}

std::string JsonEscaped(const std::string &AText)
{
    std::string Result;
    for (const char C : AText) {
        switch (C) {
        case '"':
            Result += "\\\"";
            break;
        case '\\':
            Result += "\\\\";
            break;
        case '\r':
            Result += "\\r";
            break;
        case '\n':
            Result += "\\n";
            break;
        case '\t':
            Result += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(C) < 0x20) {
                char Code[8];
                std::snprintf(Code, sizeof(Code), "\\u%04x", static_cast<unsigned>(C));
                Result += Code;
            } else {
                Result += C;
            }
        }
    }
    return Result;
}

} // namespace

TSerialLineParser::TSerialLineParser(std::chrono::milliseconds AQuietTime) : FQuietTime(AQuietTime)
{
    Clear();
}

void TSerialLineParser::Clear()
{
    std::lock_guard Lock(FCS);
    FBuffer.clear();
    FShown = 0;
    FPrompt = false;
    FText.clear();
    FSourceCode.clear();
    FViewData.clear();
    FViewRecorded = false;
    FTraceback.Clear();
    FFindings.clear();
}

void TSerialLineParser::Execute(const std::string &AText)
{
    std::lock_guard Lock(FCS);
    FLastInput = std::chrono::steady_clock::now();
    // What waited in the buffer holds no carriage return, so only the new text is searched, and
    // the finished lines leave the buffer together: the work is linear in the chunk's size.
    const std::size_t Waiting = FBuffer.size();
    FBuffer += AText;
    std::size_t Start = 0;
    for (auto At = FBuffer.find('\r', Waiting); At != std::string::npos; At = FBuffer.find('\r', Start)) {
        const std::string Line = FBuffer.substr(Start, At - Start) + LineEnd;
        // Only the first line can have been shown in part, while it was unfinished.
        const std::size_t Shown = Start == 0 ? FShown : 0;
        Start = At + 1;
        if (Start < FBuffer.size() && FBuffer[Start] == '\n')
            ++Start;
        do_Line(Line, Shown);
    }
    if (Start > 0) {
        FBuffer.erase(0, Start);
        FShown = 0;
        FPrompt = false;
    }
    // The prompt comes without a line end and is shown at once, and so is whatever follows it on
    // its line; a prompt may be split across chunks.
    const std::size_t New = Waiting > Start ? Waiting - Start : 0;
    if (!FPrompt && FBuffer.find(">>>", New > 2 ? New - 2 : 0) != std::string::npos) {
        FPrompt = true;
        FRomMessages.PromptSeen();
    }
    if (FPrompt || FBuffer.size() - FShown >= LineWidth)
        do_ShowUnfinished();
}

std::vector<TBoardFinding> TSerialLineParser::TakeFindings()
{
    std::lock_guard Lock(FCS);
    return std::exchange(FFindings, {});
}

void TSerialLineParser::do_Tell(TBoardFinding::TKind AKind, std::string AName, std::string AText)
{
    FFindings.push_back({AKind, std::move(AName), std::move(AText)});
}

bool TSerialLineParser::do_Exchanging() const
{
    TLineExchange *const Exchange = FExchange;
    return Exchange && Exchange->Running();
}

std::string TSerialLineParser::GetText()
{
    std::lock_guard Lock(FCS);
    if (std::chrono::steady_clock::now() - FLastInput >= FQuietTime)
        do_ShowUnfinished();
    std::string Result;
    Result.swap(FText);
    return Result;
}

void TSerialLineParser::do_Show(std::string_view AText)
{
    // Backspaces are dropped, not applied to what is already shown.
    for (const char C : AText)
        if (C != '\b')
            FText += C;
}

// Shows the rest of the unfinished line, unless the line may still turn out to be one that is
// never shown (a marker line, the board's banner, or any line of the library exchange).
void TSerialLineParser::do_ShowUnfinished()
{
    if (FShown == FBuffer.size() || do_MayBecomeHidden())
        return;
    do_Show(std::string_view(FBuffer).substr(FShown));
    FShown = FBuffer.size();
}

bool TSerialLineParser::do_MayBecomeHidden() const
{
    if (do_Exchanging())
        return true;
    for (const std::string_view Start : {MarkerStart, BannerStart}) {
        const std::size_t Length = std::min(FBuffer.size(), Start.size());
        if (std::string_view(FBuffer).substr(0, Length) == Start.substr(0, Length))
            return true;
    }
    return false;
}

void TSerialLineParser::do_Line(const std::string &ALine, std::size_t AShown)
{
    // A prompt ends a run of starts whether it came alone or with the rest of its line.
    if (ALine.find(">>>") != std::string::npos)
        FRomMessages.PromptSeen();
    // While the library updater runs, its exchange is kept out of view and an error report
    // belongs to its program, not to the user's.
    const bool Updating = do_Exchanging();
    if (TLineExchange *const Exchange = FExchange; Exchange && Exchange->Execute(ALine))
        return;
    // A traceback is over only once the next line has come, which may be the echo of what
    // was sent after it: whose it is was decided as it began.
    if (ALine.find(TTracebackReader::Header) != std::string::npos)
        FTypedTraceback = FTypedLine.load();
    if (FTraceback.Execute(ALine) && !Updating)
        do_BoardError();

    if (ALine.starts_with("### System.Reboot"))
        do_Tell(TBoardFinding::bfReboot, {}, {});
    else if (ALine.starts_with(TBoardCode::StartedMarker))
        do_Tell(TBoardFinding::bfMessage, {}, R"({"Code":"VemtoBoardStarted"})");
    else if (ALine.starts_with("### System.MainIsRunning"))
        do_Show(GetLanguageString("MainIsRunning") + LineEnd);
    else if (ALine.starts_with(BoardEventMarker))
        do_BoardEvent(ALine);
    else if (ALine.starts_with(BannerStart) && ALine.find("module with") != std::string::npos)
        do_Banner(ALine);
    else if (ALine.starts_with("### System.Start.View"))
        do_StartView(ALine);
    else if (ALine.starts_with("### System.End.View"))
        do_EndView();
    else if (ALine.starts_with(TBoardCode::ViewRecord))
        do_ViewRecord(ALine);
    else if (ALine.starts_with("### System.Start.Upload:"))
        FUploadName = Trim(TextAfterFirst(ALine, ":"));
    else if (ALine.starts_with("### System.End.Upload"))
        do_EndUpload(Updating);
    else if (!ALine.starts_with(MarkerStart))
        do_OtherLine(ALine, AShown);
}

void TSerialLineParser::do_BoardEvent(const std::string &ALine)
{
    // The line begins with the marker, so its first field does too.
    std::string Name = DelimitedItem(ALine, ':', 0);
    Name.erase(0, BoardEventMarker.size());
    Name = Trim(Name);
    const std::string Value = Trim(TextAfterFirst(ALine, ":"));

    // Handlers are found with the case of their names ignored, so "runjs" would reach the
    // script runners as well as "RunJS".
    const std::string Folded = LowerCase(Name);
    if (Folded == "runjs" || Folded == "mainjs") {
        do_BoardCall(Folded == "mainjs" ? "Lesson" : "All", Value, ALine);
        return;
    }
    // Every piece is escaped in full, so receivers get exactly what the board printed.
    do_Tell(TBoardFinding::bfMessage, {},
            "{\"Code\": \"System" + JsonEscaped(Name) + "\", \"Value\": \"" + JsonEscaped(Value) + "\", \"Text\": \""
                + JsonEscaped(ALine) + "\"}");
}

// A page script from the board is never run as it stands: a call of a function with literal
// arguments goes to the pages, which run it only when they offer that function; anything else
// is shown as the text it is.
void TSerialLineParser::do_BoardCall(const std::string &APages, const std::string &AScript, const std::string &ALine)
{
    const std::optional<TBoardEventCall> Call = TBoardEventCall::Parse(AScript);
    if (!Call) {
        DebugOutput("TSerialLineParser - not a call of a page function, shown as text: " + AScript);
        do_Show(ALine);
        return;
    }
    TJsonData Message;
    Message.SetValues("Code", "BoardCall");
    Message.SetValues("Pages", APages);
    Message.SetValues("Function", Call->Function());
    Message.SetValues("Arguments", Call->Arguments());
    Message.SetValues("Text", ALine);
    do_Tell(TBoardFinding::bfMessage, {}, Message.Text());
}

void TSerialLineParser::do_BoardError()
{
    if (FTypedTraceback)
        return;
    // The board's words may hold backslashes ('C:\temp', '\xec'): they travel escaped, so that
    // they arrive as the board printed them.
    do_Tell(TBoardFinding::bfMessage, {},
            "{\"Code\": \"BoardError\", \"Error\": \"" + JsonEscaped(FTraceback.Error()) + "\", \"Line\": "
                + std::to_string(FTraceback.Line()) + ", \"Message\": \"" + JsonEscaped(FTraceback.Message()) + "\"}");
}

void TSerialLineParser::do_Banner(const std::string &ALine)
{
    std::string Version = Trim(TextAfterFirst(ALine, "MicroPython", true));
    Version = Trim(TextBeforeLast(Version, "on", true));
    // A release without a build suffix has no "-"; its version is the whole rest.
    do_Tell(TBoardFinding::bfBanner, LowerCase(ALine).find("esp32") != std::string::npos ? "Toru" : "Kiva",
            TextUntil(Version, "-"));
}

void TSerialLineParser::do_StartView(const std::string &ALine)
{
    FFilename = Trim(DelimitedItem(ALine, ':', 1));
    FSourceCode.clear();
    FViewData.clear();
    FViewRecorded = false;
}

// The file is complete on the board under its own name: the terminal says where, and the
// window that saved it hears it. The library updater's files are its own, and it reports them.
void TSerialLineParser::do_EndUpload(bool AUpdating)
{
    const std::string Name = std::exchange(FUploadName, std::string());
    if (AUpdating)
        return;
    TJsonData Message;
    Message.SetValues("Code", "BoardFileSaved");
    Message.SetValues("Filename", Name);
    do_Tell(TBoardFinding::bfMessage, {}, Message.Text());
}

// One line of the viewed file, exactly; once records come, they alone make the file.
void TSerialLineParser::do_ViewRecord(const std::string &ALine)
{
    if (FFilename.empty())
        return;
    const std::size_t Start = std::string_view(TBoardCode::ViewRecord).size();
    const std::string Record = ALine.substr(Start, ALine.size() - Start - LineEnd.size());
    FViewRecorded = true;
    if (const std::optional<std::string> Text = TBoardFile::Unescape(Record))
        FViewData += *Text;
    else
        FViewData += Record;
}

void TSerialLineParser::do_EndView()
{
    if (FViewRecorded)
        FSourceCode = FViewData;
    do_Tell(TBoardFinding::bfFileViewed, FFilename, FSourceCode);
    FFilename.clear();
    FSourceCode.clear();
    FViewData.clear();
    FViewRecorded = false;
}

void TSerialLineParser::do_OtherLine(const std::string &ALine, std::size_t AShown)
{
    // The viewing program prints every line of the file behind "> ".
    if (!FFilename.empty())
        FSourceCode += ALine.substr(std::min<std::size_t>(2, ALine.size()));
    do_Show(std::string_view(ALine).substr(AShown));
    if (const std::optional<std::string> Explanation = FRomMessages.Explain(ALine))
        do_Show(*Explanation + LineEnd);
}
