#pragma once

#include <QPointer>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "board/LineExchange.h"
#include "board/TracebackReader.h"

class QTimer;

// Brings the board's Python library up to date file by file, and tells the rest of the program
// how far it got ("UpdateProgress") and how it ended ("UpdateDone"). Through the link's fast
// transfer, one visit to the raw REPL asks the board which files differ from the list's
// versions and saves those as the editor saves, compressed where the board can inflate; else
// through a line exchange with an updater program at the board's prompt.
class TUpdateControl : public TLineExchange
{
public:
    using TLineSender = std::function<void(const std::string &)>;

    // How long the board may leave the exchange without a line before the update has failed.
    static constexpr int AnswerTimeout = 10000;

    static TUpdateControl &Obj();

    // Without a sender the lines go to the board through the serial link.
    explicit TUpdateControl(TLineSender ALineSender = {}, int AAnswerTimeout = AnswerTimeout);
    ~TUpdateControl() override;

    void Update();
    // Whether Update() goes through the link's fast transfer rather than the line exchange.
    bool ByTransfer() const;
    // AText is one board line with its line end. Answers whether it is the board's echo of a line
    // the exchange typed in (or the empty line that follows one), which is not for the user's eyes.
    bool Execute(const std::string &AText) override;
    // From Update until the exchange has ended or failed.
    bool Running() override;

private:
    void do_next_file();
    void do_version(const std::string &AText);
    void do_StartWatchdog();
    void do_CheckVersions();
    std::string do_Question() const;
    std::vector<std::pair<std::string, std::string>> do_Answered(const std::string &AOutput);
    void do_Outdated(const std::string &AMarks);
    void do_Report();
    void do_next_line();
    void do_Send(const std::string &ALine);
    bool do_IsEcho(const std::string &ALine);
    void do_Progress(int ADone, const std::string &AFilename);
    void do_Finish(bool AOk, const std::string &AReason);

    // Recursive so that a board line handled while a step sends cannot lock the thread out;
    // every step has updated its state before it sends.
    std::recursive_mutex FCS;
    TLineSender FLineSender;
    // No sender was given: the lines, or the transfers, go through the serial link.
    bool FUsesLink = false;
    bool FByTransfer = false;
    // The outdated files with their contents, in the order they are saved, and how many of them
    // the board has saved.
    std::vector<std::pair<std::string, std::string>> FOutdated;
    std::size_t FSaved = 0;
    int FAnswerTimeout;
    std::vector<std::pair<std::string, std::string>> FVersions;
    std::deque<std::string> FLines;
    std::string FFilename;
    std::string FVersion;
    bool FRunning = false;
    int FTotal = 0;
    // Exchange lines sent whose echo has not come back yet, oldest first.
    std::deque<std::string> FEchoes;
    bool FAfterEcho = false;
    // The board's side has answered: the updater program its first line, the question its marks.
    bool FBoardAnswered = false;
    // What the board's updater reported it could not do.
    std::vector<std::string> FProblems;
    TTracebackReader FTraceback;
    QPointer<QTimer> FWatchdog;
};
