/*
 * Gives the program its folders, ini access, text-file reads and writes, and content reading from
 * disk or over HTTP, all with "/" paths. Ini reads and writes go through TIniText, which parses a
 * file into lines, finds sections and keys without case, edits a single line and composes the file
 * back with its byte-order mark, line ending and final newline as found. Writes replace a file
 * through QSaveFile, so a failed write leaves the old file in place. Web reads all run WebGet, a
 * blocking GET in a local event loop, and differ only in caching and in how they treat failure.
 * FileInFolder combines RelativeSteps and StaysInside to keep names taken from pages inside a
 * folder.
 */
#include "core/Disk.h"

#include "support/DebugTools.h"
#include "support/ZunaLibBase.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

namespace {

// Long enough for a slow school network, short enough that a dead server never hangs a window.
constexpr int WebTimeOutMs = 15000;
// Size of the slices WebGetAnsi cuts a body into; each slice is cut short at its first zero byte.
constexpr qsizetype AnsiChunkSize = 1025;
// Removed by Parse and written back by Compose only when the file had it, so a round trip keeps
// the file's first bytes.
const std::string Utf8Bom = "\xEF\xBB\xBF";

QString ToQ(const std::string &AText)
{
    return QString::fromStdString(AText);
}

// Converts to "/" separators and ends the folder with "/", e.g. "C:\Temp" gives "C:/Temp/".
std::string WithSlash(const QString &AFolder)
{
    std::string Result = QDir::fromNativeSeparators(AFolder).toStdString();
    AppendIfMissing(Result, '/');
    return Result;
}

// An ini file held as its lines, so a write changes one line and keeps the rest as it was.
struct TIniText {
    // One entry per line without its line end; headers, comments and blank lines are kept so
    // Compose reproduces them.
    std::vector<std::string> Lines;
    // Switched to CR LF by Parse when one CR LF is found anywhere, and then used after every line
    // on output.
    std::string LineEnd = "\n";
    bool HasBom = false;
    // False only when the parsed text's last line had no newline; Set turns it back to true once
    // it adds a line.
    bool EndsWithLineEnd = true;

    // Index of the section's header line, or -1.
    int FindSection(const std::string &ASection) const
    {
        // Trims first, so " [ Main ] " matches "Main"; the first matching header wins, so a
        // repeated section is only found at its first copy.
        for (size_t i = 0; i < Lines.size(); i++) {
            const std::string Line = Trim(Lines[i]);
            if (Line.size() >= 2 && Line.front() == '[' && Line.back() == ']'
                && SameText(Trim(Line.substr(1, Line.size() - 2)), ASection))
                return static_cast<int>(i);
        }
        return -1;
    }

    // Any line starting with "[" ends a section's keys, even one that is not a well-formed header.
    static bool IsSectionLine(const std::string &ALine)
    {
        const std::string Line = Trim(ALine);
        return !Line.empty() && Line.front() == '[';
    }

    // The key=value lines of the section that starts at ASectionLine, as line indices.
    std::vector<size_t> KeyLines(int ASectionLine) const
    {
        std::vector<size_t> Result;
        if (ASectionLine < 0)
            return Result;
        // Stops at the next section line; comment lines (";") and lines without "=" are skipped
        // here but stay in Lines.
        for (size_t i = ASectionLine + 1; i < Lines.size() && !IsSectionLine(Lines[i]); i++) {
            const std::string Line = Trim(Lines[i]);
            if (!Line.empty() && Line.front() != ';' && Line.find('=') != std::string::npos)
                Result.push_back(i);
        }
        return Result;
    }

    // Text before the first "=", trimmed; e.g. " Country = Korea" gives "Country".
    static std::string KeyOf(const std::string &ALine) { return Trim(ALine.substr(0, ALine.find('='))); }

    // Everything after the first "=", untrimmed, so "a=b=c" has the value "b=c"; callers decide
    // whether to trim.
    static std::string ValueOf(const std::string &ALine) { return ALine.substr(ALine.find('=') + 1); }

    // Index of the key's line in the section, or -1.
    int FindKey(const std::string &ASection, const std::string &AKey) const
    {
        // A missing section gives -1, for which KeyLines returns nothing, so the answer is -1; a
        // repeated key is found at its first line.
        for (size_t i : KeyLines(FindSection(ASection)))
            if (SameText(KeyOf(Lines[i]), AKey))
                return static_cast<int>(i);
        return -1;
    }

    void Parse(const QByteArray &ABytes)
    {
        std::string Text = ABytes.toStdString();
        HasBom = Text.rfind(Utf8Bom, 0) == 0;
        if (HasBom)
            Text.erase(0, Utf8Bom.size());
        if (Text.find("\r\n") != std::string::npos)
            LineEnd = "\r\n";
        // An empty text counts as ending with a line end.
        EndsWithLineEnd = Text.empty() || Text.back() == '\n';
        Lines.clear();
        size_t Start = 0;
        // Splits on "\n" and drops a trailing "\r"; a text ending in "\n" gives no empty last
        // line, e.g. "a\nb\n" gives two lines and "a\n\n" gives "a" and "".
        while (Start < Text.size()) {
            size_t End = Text.find('\n', Start);
            if (End == std::string::npos)
                End = Text.size();
            std::string Line = Text.substr(Start, End - Start);
            if (!Line.empty() && Line.back() == '\r')
                Line.pop_back();
            Lines.push_back(Line);
            Start = End + 1;
        }
    }

    QByteArray Compose() const
    {
        std::string Text = HasBom ? Utf8Bom : "";
        for (size_t i = 0; i < Lines.size(); i++) {
            Text += Lines[i];
            // The line end goes after every line but the last, and after the last too unless the
            // file lacked one.
            if (i + 1 < Lines.size() || EndsWithLineEnd)
                Text += LineEnd;
        }
        return QByteArray::fromStdString(Text);
    }

    void Set(const std::string &ASection, const std::string &AKey, const std::string &AValue)
    {
        // Used only for added lines; an existing line keeps its own key spelling.
        const std::string NewLine = AKey + "=" + AValue;
        const int KeyLine = FindKey(ASection, AKey);
        if (KeyLine >= 0) {
            // Keeps the key as written (trimmed, in its own case) and replaces the value, so "
            // country = X" becomes "country=Y".
            Lines[KeyLine] = KeyOf(Lines[KeyLine]) + "=" + AValue;
            return;
        }
        // A file that lacked a final newline gains one once a line is added.
        EndsWithLineEnd = true;
        const int SectionLine = FindSection(ASection);
        if (SectionLine < 0) {
            // A blank line separates the new section from a non-blank last line.
            if (!Lines.empty() && !Trim(Lines.back()).empty())
                Lines.push_back("");
            Lines.push_back("[" + ASection + "]");
            Lines.push_back(NewLine);
            return;
        }
        const std::vector<size_t> Keys = KeyLines(SectionLine);
        // Inserted after the section's last key, or right after its header when it has none, so
        // comments and blank lines after the keys stay below the new key.
        const size_t After = Keys.empty() ? SectionLine : Keys.back();
        Lines.insert(Lines.begin() + After + 1, NewLine);
    }
};

// Reads an ini file; false (with AError) when it exists but cannot be read.
bool LoadIni(const std::string &AFileName, TIniText &AIni, std::string &AError)
{
    // A missing file is not an error: AIni stays empty, so reads answer their defaults and a write
    // creates the file.
    QFile File(ToQ(AFileName));
    if (!File.exists())
        return true;
    if (!File.open(QIODevice::ReadOnly)) {
        AError = File.errorString().toStdString();
        return false;
    }
    AIni.Parse(File.readAll());
    return true;
}

// Writes the whole file through a temporary so a failure never leaves half a file.
bool WriteFileAtomically(const std::string &AFileName, const QByteArray &ABytes, std::string &AError)
{
    QSaveFile File(ToQ(AFileName));
    // A failed open, a short write or a failed commit leaves the old file untouched, since
    // QSaveFile drops its temporary when destroyed uncommitted.
    if (!File.open(QIODevice::WriteOnly) || File.write(ABytes) != ABytes.size() || !File.commit()) {
        AError = File.errorString().toStdString() + " (" + AFileName + ")";
        return false;
    }
    return true;
}

void WriteIni(const std::string &AFileName, const std::string &ASection, const std::string &AKey,
              const std::string &AValue, const std::string &ALogName)
{
    TIniText Ini;
    std::string Error;
    // A failed load skips the write, so an unreadable file is not replaced by one holding only
    // this key.
    if (LoadIni(AFileName, Ini, Error)) {
        Ini.Set(ASection, AKey, AValue);
        if (WriteFileAtomically(AFileName, Ini.Compose(), Error))
            return;
    }
    // Reached only after a failed load or write; Error holds the message of whichever step failed.
    DebugOutput(ALogName + " - " + Error);
}

bool SaveText(const std::string &AFileName, const std::string &AText, const std::string &ALogName)
{
    std::string Error;
    if (WriteFileAtomically(AFileName, QByteArray::fromStdString(AText), Error))
        return true;
    DebugOutput(ALogName + " - " + Error);
    return false;
}

bool IsWebAddress(const std::string &AName)
{
    // Matches the scheme anywhere in the name, not only at its start.
    return AName.find("http://") != std::string::npos || AName.find("https://") != std::string::npos;
}

std::string WebAddressOf(std::string AName)
{
    // Only "\" separators change; nothing is percent-encoded.
    std::replace(AName.begin(), AName.end(), '\\', '/');
    return AName;
}

// The outcome of one GET: whether a response arrived at all, its status and body.
struct TWebResult {
    // True only when an HTTP status came back; a connection failure or time-out leaves it false
    // with Error set.
    bool Answered = false;
    int Status = 0;
    QByteArray Body;
    std::string Error;
};

// Runs one GET in a local event loop with its own manager, so it works on the GUI thread
// and on threads that have no event loop of their own.
TWebResult WebGet(const std::string &AAddress, bool AReload)
{
    // A manager per call, created and used on the calling thread.
    QNetworkAccessManager Manager;
    QNetworkRequest Request(QUrl(ToQ(AAddress)));
    // Aborts a transfer that makes no progress for WebTimeOutMs.
    Request.setTransferTimeout(WebTimeOutMs);
    Request.setHeader(QNetworkRequest::UserAgentHeader, "VemtoCodeApp");
    // A reload skips the local cache and asks caches along the way, through the header, to skip
    // theirs.
    if (AReload) {
        Request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        Request.setRawHeader("Cache-Control", "no-cache");
    }
    // The reply is owned here and is destroyed before the manager, which was declared first.
    std::unique_ptr<QNetworkReply> Reply(Manager.get(Request));
    QEventLoop Loop;
    QObject::connect(Reply.get(), &QNetworkReply::finished, &Loop, &QEventLoop::quit);
    // Testing isFinished avoids waiting for a signal already sent; user input is not processed
    // during the wait.
    if (!Reply->isFinished())
        Loop.exec(QEventLoop::ExcludeUserInputEvents);
    TWebResult Result;
    const QVariant Status = Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply with any status counts as answered, even 404 or 500; callers judge the status.
    Result.Answered = Status.isValid();
    Result.Status = Status.toInt();
    Result.Body = Reply->readAll();
    Result.Error = Reply->errorString().toStdString();
    return Result;
}

// The steps of a relative name, joined by "/", with "." dropped and ".." taken back; false for
// an empty or absolute name, a drive, a scheme or a zero byte, and for ".." above the start.
bool RelativeSteps(std::string AName, std::string &ASteps)
{
    // e.g. "a\.\b\..\c" becomes "a/c"; a ":" anywhere is refused, which excludes "C:" and "http:"
    // alike.
    std::replace(AName.begin(), AName.end(), '\\', '/');
    if (AName.empty() || AName.front() == '/' || AName.find(':') != std::string::npos
        || AName.find('\0') != std::string::npos)
        return false;
    std::vector<std::string> Steps;
    // Start may equal the size, so a last part, even an empty one after a final "/", is examined;
    // empty steps from "//" are dropped.
    for (std::size_t Start = 0; Start <= AName.size();) {
        const std::size_t End = std::min(AName.find('/', Start), AName.size());
        const std::string Step = AName.substr(Start, End - Start);
        if (Step == "..") {
            // A ".." with nothing left to take back would climb above the start, e.g. the second
            // one in "a/../../b".
            if (Steps.empty())
                return false;
            Steps.pop_back();
        } else if (!Step.empty() && Step != ".") {
            Steps.push_back(Step);
        }
        Start = End + 1;
    }
    // A name such as "./." names the folder itself and is refused.
    if (Steps.empty())
        return false;
    ASteps.clear();
    for (const std::string &Step : Steps)
        ASteps += (ASteps.empty() ? "" : "/") + Step;
    return true;
}

// Whether the path, with its symbolic links followed, stays inside the folder. The part of the
// path that exists is judged where it really lies; a link that leads nowhere is refused, since
// what it names could appear anywhere.
bool StaysInside(const QString &AFolder, const QString &APath)
{
    // Canonical paths have links and ".." resolved, so real locations are compared.
    const QString Folder = QFileInfo(AFolder).canonicalFilePath();
    if (Folder.isEmpty())
        return true;
    // Walks up from the full path to its nearest existing ancestor; e.g. for a new file
    // "/f/sub/new.txt" in an existing "/f/sub", "/f/sub" is judged.
    for (QString Path = APath;; Path = QFileInfo(Path).path()) {
        const QFileInfo Info(Path);
        if (Info.exists()) {
            const QString Real = Info.canonicalFilePath();
            // The added "/" keeps "/data/folder2" from passing as inside "/data/folder".
            return Real == Folder || Real.startsWith(Folder + '/');
        }
        // exists() is false for a dangling link while isSymLink still reports it, so such a link
        // is refused instead of climbed past.
        if (Info.isSymLink())
            return false;
    }
}

} // namespace

std::string GetExecPath()
{
    // The override is made absolute against the current folder.
    const QString Override = qEnvironmentVariable("VEMTO_PROGRAM_DIR");
    if (!Override.isEmpty())
        return WithSlash(QDir(Override).absolutePath());
    // Without an application object the application folder cannot be asked, so the current folder
    // is used.
    if (QCoreApplication::instance())
        return WithSlash(QCoreApplication::applicationDirPath());
    return WithSlash(QDir::currentPath());
}

std::string GetExecFileName()
{
    return QDir::fromNativeSeparators(QCoreApplication::applicationFilePath()).toStdString();
}

std::string GetTempFolder()
{
    return WithSlash(QDir::tempPath());
}

std::string GetSpecialFolder(QStandardPaths::StandardLocation AFolder)
{
    const QString Folder = QDir::fromNativeSeparators(QStandardPaths::writableLocation(AFolder));
    // Created so callers can write there at once; the result keeps no trailing "/".
    QDir().mkpath(Folder);
    return Folder.toStdString();
}

std::string GetCommonAppDataFolder()
{
    return WithSlash(ToQ(GetSpecialFolder(QStandardPaths::GenericDataLocation)));
}

std::string GetSettingsFolder()
{
    const std::string Folder = GetCommonAppDataFolder() + "VemtoIT/";
    ForceDirectories(Folder);
    return Folder;
}

bool SameText(const std::string &A, const std::string &B)
{
    // Compares lengths first, then each byte through std::tolower, so "KOREA" matches "korea".
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](unsigned char X, unsigned char Y) {
               return std::tolower(X) == std::tolower(Y);
           });
}

bool FileExists(const std::string &AFileName)
{
    // isFile is false for a folder of that name, and isDir below is false for a file.
    return QFileInfo(ToQ(AFileName)).isFile();
}

bool DirectoryExists(const std::string &AFolder)
{
    return QFileInfo(ToQ(AFolder)).isDir();
}

bool ForceDirectories(const std::string &AFolder)
{
    return QDir().mkpath(ToQ(AFolder));
}

std::string ReadIniStr(const std::string &AFileName, const std::string &ASection, const std::string &AKey,
                       const std::string &ADefault)
{
    TIniText Ini;
    std::string Error;
    if (!LoadIni(AFileName, Ini, Error))
        return ADefault;
    const int Line = Ini.FindKey(ASection, AKey);
    // Blanks around a single value are layout ("Country = Korea"), as in every ini reader.
    return Line < 0 ? ADefault : Trim(TIniText::ValueOf(Ini.Lines[Line]));
}

int ReadIniInt(const std::string &AFileName, const std::string &ASection, const std::string &AKey, int ADefault)
{
    bool Ok = false;
    // Base 0 reads "0x10" as 16 and a leading "0" as octal; an empty or non-numeric value answers
    // ADefault.
    const int Value = ToQ(Trim(ReadIniStr(AFileName, ASection, AKey, ""))).toInt(&Ok, 0);
    return Ok ? Value : ADefault;
}

void IniSection(const std::string &AFileName, const std::string &ASection, std::vector<std::string> &AList)
{
    // Emptied first, so a missing file or section leaves AList empty; a missing file is not logged
    // since LoadIni treats it as empty.
    AList.clear();
    TIniText Ini;
    std::string Error;
    if (!LoadIni(AFileName, Ini, Error)) {
        DebugOutput("Disk.IniSection - " + Error);
        return;
    }
    for (size_t i : Ini.KeyLines(Ini.FindSection(ASection)))
        AList.push_back(TIniText::KeyOf(Ini.Lines[i]) + "=" + TIniText::ValueOf(Ini.Lines[i]));
}

void WriteIniStr(const std::string &AFileName, const std::string &ASection, const std::string &AKey,
                 const std::string &AValue)
{
    WriteIni(AFileName, ASection, AKey, AValue, "Disk.WriteIniStr");
}

void WriteIniInt(const std::string &AFileName, const std::string &ASection, const std::string &AKey, int AValue)
{
    WriteIni(AFileName, ASection, AKey, std::to_string(AValue), "Disk.WriteIniInt");
}

void SaveTextToFile(const std::string &AFileName, const std::string &AText)
{
    SaveText(AFileName, AText, "SaveTextToFile");
}

bool SavePrivateText(const std::string &AFileName, const std::string &AText)
{
    QFile File(ToQ(AFileName));
    const QByteArray Bytes = QByteArray::fromStdString(AText);
    // NewOnly fails when the file exists, so an existing file is neither truncated nor given new
    // permissions; the owner-only permissions are applied at creation.
    if (File.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && File.write(Bytes) == Bytes.size() && File.flush())
        return true;
    DebugOutput("SavePrivateText - " + File.errorString().toStdString() + " (" + AFileName + ")");
    return false;
}

bool SaveTextToUTF8(const std::string &AFileName, const std::string &AText)
{
    return SaveText(AFileName, AText, "SaveTextToUTF8");
}

std::string LoadFileAsUTF8(const std::string &AFileName)
{
    QFile File(ToQ(AFileName));
    if (!File.open(QIODevice::ReadOnly)) {
        DebugOutput("LoadFileAsUTF8 - " + File.errorString().toStdString() + " (" + AFileName + ")");
        return "";
    }
    std::string Result;
    bool First = true;
    // readLine keeps each line end, which is stripped and replaced by CR LF, so "a\nb" gives
    // "a\r\nb\r\n" and an empty file gives "".
    while (!File.atEnd()) {
        QByteArray Line = File.readLine();
        // An empty read with an error set stops the loop and returns what was collected so far.
        if (Line.isEmpty() && File.error() != QFileDevice::NoError) {
            DebugOutput("LoadFileAsUTF8 - " + File.errorString().toStdString() + " (" + AFileName + ")");
            break;
        }
        // The byte-order mark is dropped only at the very start of the file.
        if (First && Line.startsWith(QByteArray::fromStdString(Utf8Bom)))
            Line.remove(0, static_cast<qsizetype>(Utf8Bom.size()));
        First = false;
        // Every trailing CR and LF is stripped, so "\r\r\n" also ends one line.
        while (Line.endsWith('\n') || Line.endsWith('\r'))
            Line.chop(1);
        Result += Line.toStdString() + "\r\n";
    }
    return Result;
}

std::string FileInFolder(const std::string &AFolder, const std::string &AName)
{
    std::string Steps;
    // The raw name is checked first, for local and web folders alike.
    if (!RelativeSteps(AName, Steps))
        return "";
    if (IsWebAddress(AFolder)) {
        // The server decodes the name, so "%2e%2e" must not climb either.
        std::string Decoded;
        // The decoded form must also pass, while the address keeps the encoded steps; e.g.
        // "a%2F..%2F..%2Fx" is one harmless step raw but decodes to "a/../../x" and is refused.
        if (!RelativeSteps(QUrl::fromPercentEncoding(QByteArray::fromStdString(AName)).toStdString(), Decoded))
            return "";
        return AFolder + Steps;
    }
    const std::string Result = AFolder + Steps;
    // A local result must also stay inside once links are followed, else "" as for a bad name.
    return StaysInside(ToQ(AFolder), ToQ(Result)) ? Result : "";
}

std::string ReadContent(const std::string &AName)
{
    // Only web names get "\" turned into "/"; a disk name is read as given.
    return IsWebAddress(AName) ? WebGetUTF8(WebAddressOf(AName)) : LoadFileAsUTF8(AName);
}

std::string ReadContentAnsi(const std::string &AName)
{
    // Local files are read the same way as in ReadContent; only the web read differs.
    return IsWebAddress(AName) ? WebGetAnsi(WebAddressOf(AName)) : LoadFileAsUTF8(AName);
}

std::string ReadContentBytes(const std::string &AName)
{
    if (IsWebAddress(AName)) {
        // Fetched bypassing caches; any answered status below 400 gives the body exactly as sent.
        const TWebResult Result = WebGet(WebAddressOf(AName), true);
        if (Result.Answered && Result.Status < 400)
            return Result.Body.toStdString();
        DebugOutput("ReadContentBytes - " + AName + ": "
                    + (Result.Answered ? "HTTP status " + std::to_string(Result.Status) : Result.Error));
        return "";
    }
    QFile File(ToQ(AName));
    if (!File.open(QIODevice::ReadOnly)) {
        DebugOutput("ReadContentBytes - " + File.errorString().toStdString() + " (" + AName + ")");
        return "";
    }
    // No line handling or byte-order-mark removal here, unlike LoadFileAsUTF8.
    return File.readAll().toStdString();
}

std::string WebGetUTF8(const std::string &AAddress)
{
    // The only web read that allows cached answers.
    const TWebResult Result = WebGet(AAddress, false);
    if (!Result.Answered)
        throw std::runtime_error("WebGetUTF8 - " + AAddress + ": " + Result.Error);
    // Error statuses throw too, so a caller gets either a body from a successful answer or an
    // exception.
    if (Result.Status >= 400)
        throw std::runtime_error("WebGetUTF8 - " + AAddress + ": HTTP status " + std::to_string(Result.Status));
    return Result.Body.toStdString();
}

std::string WebGetAnsi(const std::string &AAddress)
{
    const TWebResult Result = WebGet(AAddress, true);
    // Nothing answered gives "", while an answered error status still yields its body.
    if (!Result.Answered)
        return "";
    std::string Text;
    // e.g. a 3000-byte body is cut into slices of 1025, 1025 and 950 bytes, and from each only the
    // bytes before its first zero byte are kept.
    for (qsizetype Start = 0; Start < Result.Body.size(); Start += AnsiChunkSize) {
        const QByteArray Chunk = Result.Body.mid(Start, AnsiChunkSize);
        const qsizetype Zero = Chunk.indexOf('\0');
        Text += (Zero < 0 ? Chunk : Chunk.left(Zero)).toStdString();
    }
    return Text;
}
