#include "board/UpdateControl.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "board/BoardCode.h"
#include "board/LibraryVersions.h"
#include "board/Serial.h"
#include "board/Transfer.h"
#include "core/Core.h"
#include "core/Disk.h"
#include "core/Globals.h"
#include "core/JsonData.h"
#include "core/MultiLanguage.h"
#include "core/View.h"
#include "support/DebugTools.h"
#include "support/ZunaLibBase.h"

namespace {

// A file of the board library by a name from its version list; empty when the name leads out of
// the library folder, so that a list cannot hand the board a file from elsewhere.
std::string ReadLibraryFile(const std::string &AName)
{
    const std::string Name = FileInFolder(GetPythonLibPath(), AName);
    return Name.empty() ? std::string() : ReadContentAnsi(Name);
}

// The same, byte for byte, for saving to the board as it lies in the library.
std::string ReadLibraryBytes(const std::string &AName)
{
    const std::string Name = FileInFolder(GetPythonLibPath(), AName);
    return Name.empty() ? std::string() : ReadContentBytes(Name);
}

// What the board prints before its versions, or before the marks of the files to write.
const std::string VersionMarker = "### VemtoCODE.Version: ";

// The lines the board's updater program reads with input(), which echoes them.
bool IsExchangeLine(const std::string &ALine)
{
    static const char *const Commands[] = {"e:", "v:", "o:", "w:", "c:", "r:"};
    return std::any_of(std::begin(Commands), std::end(Commands),
                       [&ALine](const char *ACommand) { return ALine.starts_with(ACommand); });
}

std::string WithoutLineEnd(const std::string &AText)
{
    const auto End = AText.find_last_not_of("\r\n");
    return End == std::string::npos ? std::string() : AText.substr(0, End + 1);
}

} // namespace

// The program's updater sees the board's lines before they are shown.
TUpdateControl &TUpdateControl::Obj()
{
    static TUpdateControl &Instance = []() -> TUpdateControl & {
        static TUpdateControl Control;
        TSerial::Obj().SetExchange(&Control);
        return Control;
    }();
    return Instance;
}

TUpdateControl::TUpdateControl(TLineSender ALineSender, int AAnswerTimeout)
    : FLineSender(std::move(ALineSender)), FAnswerTimeout(AAnswerTimeout)
{
    FUsesLink = !FLineSender;
    if (!FLineSender)
        FLineSender = [](const std::string &ALine) { TSerial::Obj().WriteLn(ALine); };
}

bool TUpdateControl::ByTransfer() const
{
    return FUsesLink && IsFastTransfer();
}

TUpdateControl::~TUpdateControl()
{
    delete FWatchdog;
}

void TUpdateControl::Update()
{
    std::lock_guard Lock(FCS);
    FVersions.clear();
    FLines.clear();
    FFilename.clear();
    FVersion.clear();
    FEchoes.clear();
    FAfterEcho = false;
    FProblems.clear();
    FTraceback.Clear();
    FBoardAnswered = false;
    FOutdated.clear();
    FSaved = 0;
    FByTransfer = ByTransfer();

    // An unreadable list holds no object and so no files: the board hears "r:" at once.
    FVersions = TLibraryVersions::Expected(GetPythonLibPath());
    FTotal = static_cast<int>(FVersions.size());
    FRunning = true;
    if (FByTransfer) {
        do_StartWatchdog();
        do_CheckVersions();
        return;
    }
    // Without its program the board would take the exchange's lines as Python at its prompt.
    const std::string Program = ReadLibraryFile("update.py");
    if (Trim(Program).empty()) {
        do_Finish(false, GetLanguageString("UpdateNoProgram"));
        return;
    }
    do_StartWatchdog();
    // A program still running would take the exchange's lines as its input: it is stopped first.
    if (FUsesLink)
        TSerial::Obj().Interrupt();
    do_Send("_codes_ = ''");
    for (const std::string &Line : SplitLines(Program))
        do_Send("_codes_ = _codes_ + '" + ReplaceAll(Line, "'", "\\'") + "\\n'");
    do_Send("exec(_codes_)");
    do_Send("e:### NextFile");
}

void TUpdateControl::do_StartWatchdog()
{
    if (!FWatchdog) {
        FWatchdog = new QTimer(QCoreApplication::instance());
        FWatchdog->setSingleShot(true);
        FWatchdog->setInterval(FAnswerTimeout);
        QObject::connect(FWatchdog, &QTimer::timeout, [this] {
            std::lock_guard Lock(FCS);
            if (FRunning)
                do_Finish(false, GetLanguageString("UpdateNoAnswer"));
        });
    }
    FWatchdog->start();
}

bool TUpdateControl::Execute(const std::string &AText)
{
    std::lock_guard Lock(FCS);
    // The echo of the last line ("r:") comes after the exchange has ended.
    const bool Echo = (FRunning || !FEchoes.empty() || FAfterEcho) && do_IsEcho(WithoutLineEnd(AText));
    if (!FRunning && !Echo)
        FEchoes.clear();
    if (FRunning) {
        if (FWatchdog)
            FWatchdog->start();
        if (AText.starts_with("Update: "))
            FProblems.push_back(Trim(AText.substr(8)));
        // The board's updater program has stopped: an error, or a Stop from the user. Until the
        // board's side has answered, an interrupt is that of the program the update stopped.
        if (FTraceback.Execute(AText) && (FBoardAnswered || FTraceback.Error() != "KeyboardInterrupt"))
            do_Finish(false, FTraceback.Message().empty() ? FTraceback.Error()
                                                          : FTraceback.Error() + ": " + FTraceback.Message());
    }
    if (FRunning && (AText.starts_with("### NextFile") || AText.starts_with(VersionMarker)))
        FBoardAnswered = true;
    if (FByTransfer) {
        // The question's answer reaches the output parser only where the board's raw REPL did not
        // answer and it ran in echo framing: the files then go in a save of their own.
        if (FRunning && AText.starts_with(VersionMarker)) {
            do_Outdated(Trim(AText.substr(VersionMarker.size())));
            if (!FOutdated.empty())
                TSerial::Obj().Transfer(TTransfer::Save(FOutdated), false);
            do_Report();
        }
        if (FRunning && AText.starts_with("### System.End.Upload") && ++FSaved <= FOutdated.size())
            do_Report();
        return Echo;
    }
    if (AText.starts_with("### VemtoCODE.Version:"))
        do_version(AText);
    if (AText.starts_with("### NextFile"))
        do_next_file();
    if (AText.starts_with("### NextLine"))
        do_next_line();
    return Echo;
}

bool TUpdateControl::Running()
{
    std::lock_guard Lock(FCS);
    return FRunning;
}

// Each line typed into input() comes back, on some boards followed by an empty line for the
// second character of the link's line end. Searching onwards keeps the rest in step should an
// echo be lost.
bool TUpdateControl::do_IsEcho(const std::string &ALine)
{
    const bool AfterEcho = FAfterEcho;
    FAfterEcho = false;
    if (ALine.empty())
        return AfterEcho;
    const auto Found = std::find(FEchoes.begin(), FEchoes.end(), ALine);
    if (Found == FEchoes.end())
        return false;
    FEchoes.erase(FEchoes.begin(), Found + 1);
    FAfterEcho = true;
    return true;
}

void TUpdateControl::do_next_file()
{
    if (FVersions.empty()) {
        do_Send("r:");
        if (FRunning) {
            do_Progress(FTotal, "");
            std::string Reason;
            for (const std::string &Problem : FProblems)
                Reason += (Reason.empty() ? "" : "; ") + Problem;
            do_Finish(FProblems.empty(), Reason);
        }
        return;
    }
    try {
        FFilename = FVersions.front().first;
        FVersion = FVersions.front().second;
        if (FRunning)
            do_Progress(FTotal - static_cast<int>(FVersions.size()), FFilename);
        FVersions.erase(FVersions.begin());
        DebugOutput("TUpdateControl.do_next_file - Filename: " + FFilename + ", Versions: " + FVersion);
        do_Send("v:" + FFilename);
    } catch (const std::exception &) {
        // A failed step leaves the exchange where it is; the next update starts afresh.
    }
}

void TUpdateControl::do_version(const std::string &AText)
{
    const std::string Rest = Trim(TextAfterFirst(AText, ":"));
    const std::string Reported = Trim(TextBeforeLast(TextAfterFirst(Rest, "="), ":"));

    if (FVersion == Reported) {
        do_Send("e:### NextFile");
        return;
    }
    try {
        const std::string Text = ReadLibraryFile(FFilename);
        // Opening the file on the board empties it, so a file that cannot be read is left alone,
        // and the update does not end as done.
        if (Trim(Text).empty()) {
            DebugOutput("TUpdateControl.do_version - Cannot read: " + FFilename);
            FProblems.push_back(FillPlaces(GetLanguageString("UpdateCannotRead"), {FFilename}));
            do_Send("e:### NextFile");
            return;
        }
        const std::vector<std::string> Lines = SplitLines(Text);
        FLines.assign(Lines.begin(), Lines.end());
        do_Send("o:" + FFilename);
    } catch (const std::exception &) {
        // Nothing was sent, so the board keeps its file and waits.
    }
}

// One visit to the raw REPL asks the board which listed files to write and writes them.
void TUpdateControl::do_CheckVersions()
{
    if (FVersions.empty()) {
        do_Report();
        return;
    }
    // A program still running is stopped first, as a run stops the one before.
    TSerial::Obj().Transfer(
        TTransfer::Ask(do_Question(), [this](const std::string &AOutput) { return do_Answered(AOutput); }), true);
}

// The board prints one mark a listed file, in the list's order: 0 where its first line is the
// list's "# Version: " line, 1 where it differs or the file cannot be read. The program is short,
// as every byte of it goes over the wire before the first file does.
std::string TUpdateControl::do_Question() const
{
    std::string Files;
    for (const auto &[Name, Version] : FVersions)
        Files += "(" + TBoardCode::PythonString(Name) + "," + TBoardCode::PythonString(Version) + "),";
    return "def _vemto_old(n,v):\n"
           " try:\n"
           "  with open(n) as f:return'1'if f.readline().strip()!='# Version: '+v else'0'\n"
           " except Exception:return'1'\n"
           "print('"
           + VersionMarker + "'+''.join(_vemto_old(n,v)for n,v in(" + Files
           + ")))\n"
             "del _vemto_old\n";
}

// Worker, in the raw REPL: the files the board's answer calls for, saved in the same visit.
std::vector<std::pair<std::string, std::string>> TUpdateControl::do_Answered(const std::string &AOutput)
{
    std::lock_guard Lock(FCS);
    std::string Marks;
    for (const std::string &Line : SplitLines(AOutput))
        if (Line.starts_with(VersionMarker))
            Marks = Trim(Line.substr(VersionMarker.size()));
    do_Outdated(Marks);
    // The progress goes out from the home thread, which owns the watchdog. It has parsed all the
    // board said before the answer by then, such as the interrupt of a program the update stopped.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this] {
            std::lock_guard Lock(FCS);
            FBoardAnswered = true;
            if (FRunning)
                do_Report();
        },
        Qt::QueuedConnection);
    return FOutdated;
}

// The files marked 1 are to be written, with their contents as they lie in the library.
void TUpdateControl::do_Outdated(const std::string &AMarks)
{
    FOutdated.clear();
    if (AMarks.size() != FVersions.size() || AMarks.find_first_not_of("01") != std::string::npos) {
        DebugOutput("TUpdateControl.do_Outdated - not an answer: " + AMarks);
        FProblems.push_back(GetLanguageString("UpdateNoAnswer"));
        return;
    }
    for (std::size_t Index = 0; Index < FVersions.size(); ++Index) {
        if (AMarks[Index] == '0')
            continue;
        const auto &[Name, Version] = FVersions[Index];
        DebugOutput("TUpdateControl.do_Outdated - Filename: " + Name + ", Versions: " + Version);
        const std::string Text = ReadLibraryBytes(Name);
        if (Trim(Text).empty()) {
            FProblems.push_back(FillPlaces(GetLanguageString("UpdateCannotRead"), {Name}));
            continue;
        }
        FOutdated.emplace_back(Name, Text);
    }
}

// The progress follows the board's report of each file saved; the update is over after the
// last.
void TUpdateControl::do_Report()
{
    const int UpToDate = FTotal - static_cast<int>(FOutdated.size());
    if (FSaved < FOutdated.size()) {
        do_Progress(UpToDate + static_cast<int>(FSaved), FOutdated[FSaved].first);
        return;
    }
    do_Progress(FTotal, "");
    std::string Reason;
    for (const std::string &Problem : FProblems)
        Reason += (Reason.empty() ? "" : "; ") + Problem;
    do_Finish(FProblems.empty(), Reason);
}

void TUpdateControl::do_next_line()
{
    if (FLines.empty()) {
        do_Send("c:" + FFilename);
        return;
    }
    try {
        const std::string Line = ReplaceAll(FLines.front(), "\t", "    ");
        FLines.pop_front();
        do_Send("w:" + Line);
    } catch (const std::exception &) {
        // A failed step leaves the exchange where it is; the next update starts afresh.
    }
}

void TUpdateControl::do_Send(const std::string &ALine)
{
    if (FRunning && IsExchangeLine(ALine))
        FEchoes.push_back(ALine);
    FLineSender(ALine);
}

void TUpdateControl::do_Progress(int ADone, const std::string &AFilename)
{
    TJsonData Message;
    Message.SetValues("Code", "UpdateProgress");
    Message.SetIntegers("Done", ADone);
    Message.SetIntegers("Total", FTotal);
    Message.SetValues("Filename", AFilename);
    TCore::Obj().View().AsyncBroadcast(Message.Text());
}

void TUpdateControl::do_Finish(bool AOk, const std::string &AReason)
{
    FRunning = false;
    if (FWatchdog)
        FWatchdog->stop();
    DebugOutput("TUpdateControl.do_Finish - " + std::string(AOk ? "done" : "failed: " + AReason));
    TJsonData Message;
    Message.SetValues("Code", "UpdateDone");
    Message.SetJsonData("Ok", AOk ? "true" : "false");
    Message.SetValues("Reason", AReason);
    TCore::Obj().View().AsyncBroadcast(Message.Text());
}
