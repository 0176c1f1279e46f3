#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "board/BoardFinding.h"
#include "board/RomMessages.h"
#include "board/TracebackReader.h"

class TLineExchange;

// Turns the board's printed output into terminal text and findings (events, the banner, a
// viewed file) that its owner acts on; it calls nothing outside itself.
class TSerialLineParser
{
public:
    // An unfinished line is shown once it holds this many characters not yet shown, as a
    // terminal shows a line that runs past its width.
    static constexpr std::size_t LineWidth = 160;
    // An unfinished line (a question of input(), a progress dot) is shown once the board has
    // printed nothing for this long.
    static constexpr std::chrono::milliseconds QuietTime{20};

    explicit TSerialLineParser(std::chrono::milliseconds AQuietTime = QuietTime);

    void Clear();
    // AText is a received chunk, already decoded, with its line feeds removed.
    void Execute(const std::string &AText);
    // The display text gathered since the last call.
    std::string GetText();
    // What the board told since the last call, in order.
    std::vector<TBoardFinding> TakeFindings();
    // The exchange that sees every complete line first, or none. Any thread.
    void SetExchange(TLineExchange *AExchange) { FExchange = AExchange; }
    // Whether what the board does next answers a line the student typed at the prompt: its
    // error is the terminal's alone, and no window hears of it. Any thread.
    void SetTypedLine(bool AValue) { FTypedLine = AValue; }

private:
    void do_Line(const std::string &ALine, std::size_t AShown);
    void do_BoardEvent(const std::string &ALine);
    void do_BoardCall(const std::string &APages, const std::string &AScript, const std::string &ALine);
    void do_Banner(const std::string &ALine);
    void do_StartView(const std::string &ALine);
    void do_EndView();
    void do_ViewRecord(const std::string &ALine);
    void do_EndUpload(bool AUpdating);
    void do_OtherLine(const std::string &ALine, std::size_t AShown);
    void do_BoardError();
    void do_Show(std::string_view AText);
    void do_ShowUnfinished();
    bool do_MayBecomeHidden() const;
    bool do_Exchanging() const;
    void do_Tell(TBoardFinding::TKind AKind, std::string AName, std::string AText);

    // Recursive because a line's effects may reach the link, which clears this parser on open.
    std::recursive_mutex FCS;
    // The unfinished line: received characters not yet ended by a carriage return.
    std::string FBuffer;
    // How much of FBuffer is already in the display text.
    std::size_t FShown = 0;
    // Whether FBuffer holds the prompt, after which the line is shown as it comes.
    bool FPrompt = false;
    std::chrono::milliseconds FQuietTime;
    std::chrono::steady_clock::time_point FLastInput;
    std::string FText;
    std::string FFilename;
    // The viewed file as the lines shown behind "> ", and exactly as its records give it.
    std::string FSourceCode;
    std::string FViewData;
    bool FViewRecorded = false;
    std::atomic<bool> FTypedLine{false};
    // The traceback being read answers a typed line.
    bool FTypedTraceback = false;
    // The file being saved to the board, from its start marker.
    std::string FUploadName;
    TTracebackReader FTraceback;
    TRomMessages FRomMessages;
    std::vector<TBoardFinding> FFindings;
    std::atomic<TLineExchange *> FExchange{nullptr};
};
