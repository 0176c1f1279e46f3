/*
 * Implements the text cutters and the process-wide thread priority registry. When case is ignored,
 * the cutters search lower-cased copies and, apart from TextBetween, cut the original text at the
 * position found. The registry keeps the registered handles, the priority last requested for each
 * handle and a default, all behind one mutex. Registering, SetThreadsPriority and
 * SetThreadPriorityOf record a priority and pass the matching nice value to the platform, while
 * ReleaseThreadHandle forgets both the handle and its recorded priority.
 */
#include "support/ZunaLibBase.h"

#include "platform/SystemProcess.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <random>

namespace {

std::string LowerCase(const std::string &AText)
{
    std::string Result = AText;
    std::transform(Result.begin(), Result.end(), Result.begin(),
                   [](unsigned char AChar) { return static_cast<char>(std::tolower(AChar)); });
    return Result;
}

std::size_t FindFirst(const std::string &AText, const std::string &ASub, bool AIgnoreCase)
{
    // std::tolower maps each byte to one byte, so an index found in the lower-cased copy is also
    // valid in AText.
    return AIgnoreCase ? LowerCase(AText).find(LowerCase(ASub)) : AText.find(ASub);
}

std::size_t FindLast(const std::string &AText, const std::string &ASub, bool AIgnoreCase)
{
    return AIgnoreCase ? LowerCase(AText).rfind(LowerCase(ASub)) : AText.rfind(ASub);
}

} // namespace

std::string TextBeforeFirst(const std::string &AText, const std::string &ASub, bool AIgnoreCase)
{
    const std::size_t Pos = FindFirst(AText, ASub, AIgnoreCase);
    return Pos == std::string::npos ? std::string() : AText.substr(0, Pos);
}

std::string TextUntil(const std::string &AText, const std::string &ASub)
{
    // find answers npos when ASub is missing, and substr with npos as the count takes the whole
    // text.
    return AText.substr(0, AText.find(ASub));
}

std::string TextAfterFirst(const std::string &AText, const std::string &ASub, bool AIgnoreCase)
{
    const std::size_t Pos = FindFirst(AText, ASub, AIgnoreCase);
    return Pos == std::string::npos ? AText : AText.substr(Pos + ASub.size());
}

std::string TextBetween(const std::string &AText, const std::string &AStart, const std::string &AEnd, bool AIgnoreCase)
{
    const std::string Source = AIgnoreCase ? LowerCase(AText) : AText;
    const std::string Start = AIgnoreCase ? LowerCase(AStart) : AStart;
    const std::string End = AIgnoreCase ? LowerCase(AEnd) : AEnd;
    const std::size_t StartPos = Source.find(Start);
    if (StartPos == std::string::npos)
        return std::string();
    const std::size_t PieceStart = StartPos + Start.size();
    // The end is searched only after the start marker, so "a[b]c[d]" with "[" and "]" gives "b".
    const std::size_t EndPos = Source.find(End, PieceStart);
    if (EndPos == std::string::npos)
        return std::string();
    return Source.substr(PieceStart, EndPos - PieceStart);
}

std::string TextUpToLast(const std::string &AText, const std::string &ASub, bool AIgnoreCase)
{
    const std::size_t Pos = FindLast(AText, ASub, AIgnoreCase);
    // The cut lands after the match: "a/b/c" with "/" gives "a/b/".
    return Pos == std::string::npos ? AText : AText.substr(0, Pos + ASub.size());
}

std::string TextBeforeLast(const std::string &AText, const std::string &ASub, bool AIgnoreCase)
{
    const std::size_t Pos = FindLast(AText, ASub, AIgnoreCase);
    return Pos == std::string::npos ? AText : AText.substr(0, Pos);
}

std::string DelimitedItem(const std::string &AText, char ADelimiter, int AIndex)
{
    if (AIndex < 0 || AText.empty())
        return std::string();
    std::size_t Pos = 0;
    for (int Index = 0;; ++Index) {
        std::string Item;
        // A quoted item is read up to its closing quote, and each doubled quote becomes one; any
        // text between that quote and the next delimiter is then appended as it stands.
        if (Pos < AText.size() && AText[Pos] == '"') {
            ++Pos;
            while (Pos < AText.size()) {
                if (AText[Pos] == '"') {
                    if (Pos + 1 < AText.size() && AText[Pos + 1] == '"') {
                        Item += '"';
                        Pos += 2;
                        continue;
                    }
                    ++Pos;
                    break;
                }
                Item += AText[Pos++];
            }
        }
        // With no further delimiter the item runs to the end of the text, so End equals the size.
        const std::size_t End = std::min(AText.find(ADelimiter, Pos), AText.size());
        Item += AText.substr(Pos, End - Pos);
        if (Index == AIndex)
            return Item;
        // The text ran out before AIndex was reached: "a,b" with index 2 gives empty.
        if (End == AText.size())
            return std::string();
        Pos = End + 1;
    }
}

void AppendIfMissing(std::string &AText, char AChar)
{
    if (AText.empty() || AText.back() != AChar)
        AText += AChar;
}

std::string RandomText(int ACount)
{
    static const std::string Alphabet = "abcdefghijzlmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
    // The clock alone repeats within one tick, so two quick calls would answer the same text.
    std::random_device Device;
    std::seed_seq Seed{static_cast<unsigned>(std::chrono::high_resolution_clock::now().time_since_epoch().count()),
                       Device(), Device()};
    std::mt19937 Generator(Seed);
    std::uniform_int_distribution<std::size_t> Pick(0, Alphabet.size() - 1);
    std::string Result;
    for (int Index = 0; Index < ACount; ++Index)
        Result += Alphabet[Pick(Generator)];
    return Result;
}

std::vector<std::string> SplitLines(const std::string &AText)
{
    std::vector<std::string> Lines;
    std::string Line;
    for (std::size_t Index = 0; Index < AText.size(); ++Index) {
        const char Char = AText[Index];
        if (Char == '\r' || Char == '\n') {
            Lines.push_back(Line);
            Line.clear();
            // A CR LF pair ends one line, not two, so "a\r\nb" gives "a" and "b".
            if (Char == '\r' && Index + 1 < AText.size() && AText[Index + 1] == '\n')
                ++Index;
        } else {
            Line += Char;
        }
    }
    // Text after the last line end becomes a final line; nothing is added when the text ends with
    // a line end.
    if (!Line.empty())
        Lines.push_back(Line);
    return Lines;
}

std::string ReplaceAll(std::string AText, const std::string &AFrom, const std::string &ATo)
{
    // Searching resumes after the inserted ATo, so an ATo that contains AFrom is not replaced
    // again: "a" to "aa" in "a" gives "aa".
    for (std::size_t At = AText.find(AFrom); At != std::string::npos; At = AText.find(AFrom, At + ATo.size()))
        AText.replace(At, AFrom.size(), ATo);
    return AText;
}

std::string Trim(const std::string &AText)
{
    const auto IsBlank = [](unsigned char AChar) { return AChar <= 32; };
    std::size_t First = 0;
    while (First < AText.size() && IsBlank(AText[First]))
        ++First;
    std::size_t Last = AText.size();
    while (Last > First && IsBlank(AText[Last - 1]))
        --Last;
    return AText.substr(First, Last - First);
}

std::string BytesToText(const void *AData, int ASize)
{
    // A null pointer or a size of zero or less gives an empty string and reads no memory.
    if (AData == nullptr || ASize <= 0)
        return std::string();
    return std::string(static_cast<const char *>(AData), static_cast<std::size_t>(ASize));
}

std::vector<std::uint8_t> TextToBytes(const std::string &AText)
{
    return std::vector<std::uint8_t>(AText.begin(), AText.end());
}

namespace {

// The registered threads, their last priorities and the default, behind one lock.
// Never freed, so threads that end during process exit still find it.
struct TThreadRegistry {
    std::mutex Lock;
    std::vector<TThreadHandle> Handles;
    std::map<TThreadHandle, int> Priorities;
    int DefaultPriority = ThreadPriorityNormal;
};

TThreadRegistry &Registry()
{
    static TThreadRegistry *Instance = new TThreadRegistry;
    return *Instance;
}

int NiceValueOf(int APriority)
{
    // Lower nice values are more favoured: time-critical and above give -20, idle and below give
    // 19.
    if (APriority >= ThreadPriorityTimeCritical)
        return -20;
    if (APriority <= ThreadPriorityIdle)
        return 19;
    static const std::map<int, int> Nice = {{-2, 10}, {-1, 5}, {0, 0}, {1, -5}, {2, -10}};
    // Clamping sends any value between the named levels to the nearer end of the table: -7 clamps
    // to -2 and gives nice 10, and 8 clamps to 2 and gives -10.
    const auto Found = Nice.find(std::clamp(APriority, -2, 2));
    return Found->second;
}

// Raising a thread above normal needs privileges on most systems; without them the thread
// keeps running at what it had, which is all a best-effort priority can promise.
void ApplyPriority(TThreadRegistry &ARegistry, TThreadHandle AHandle, int APriority)
{
    // The priority is recorded before the platform call, so GetThreadPriorityOf answers what was
    // asked even when the system kept the old niceness.
    ARegistry.Priorities[AHandle] = APriority;
    SetThreadNiceness(AHandle, NiceValueOf(APriority));
}

} // namespace

TThreadHandle CurrentThreadHandle()
{
    return static_cast<TThreadHandle>(::CurrentThreadId());
}

void RegisterThreadHandle(TThreadHandle AHandle)
{
    TThreadRegistry &Reg = Registry();
    std::lock_guard<std::mutex> Guard(Reg.Lock);
    // A new thread takes the current default, so threads registered after SetThreadsPriority join
    // the common priority.
    ApplyPriority(Reg, AHandle, Reg.DefaultPriority);
    // A handle registered twice is listed twice, and UnregisterThreadHandle removes only one
    // entry.
    Reg.Handles.push_back(AHandle);
}

void UnregisterThreadHandle(TThreadHandle AHandle)
{
    TThreadRegistry &Reg = Registry();
    std::lock_guard<std::mutex> Guard(Reg.Lock);
    const auto Found = std::find(Reg.Handles.begin(), Reg.Handles.end(), AHandle);
    if (Found != Reg.Handles.end())
        Reg.Handles.erase(Found);
}

void SetThreadsPriority(int APriority)
{
    TThreadRegistry &Reg = Registry();
    std::lock_guard<std::mutex> Guard(Reg.Lock);
    // Leaving when nothing changes keeps any priority set on a single thread through
    // SetThreadPriorityOf.
    if (APriority == Reg.DefaultPriority)
        return;
    Reg.DefaultPriority = APriority;
    for (const TThreadHandle Handle : Reg.Handles)
        ApplyPriority(Reg, Handle, APriority);
}

int ThreadsPriority()
{
    TThreadRegistry &Reg = Registry();
    std::lock_guard<std::mutex> Guard(Reg.Lock);
    return Reg.DefaultPriority;
}

void SetThreadPriorityOf(TThreadHandle AHandle, int APriority)
{
    TThreadRegistry &Reg = Registry();
    std::lock_guard<std::mutex> Guard(Reg.Lock);
    ApplyPriority(Reg, AHandle, APriority);
}

int GetThreadPriorityOf(TThreadHandle AHandle)
{
    TThreadRegistry &Reg = Registry();
    std::lock_guard<std::mutex> Guard(Reg.Lock);
    const auto Found = Reg.Priorities.find(AHandle);
    return Found == Reg.Priorities.end() ? ThreadPriorityNormal : Found->second;
}

bool IsThreadHandleRegistered(TThreadHandle AHandle)
{
    TThreadRegistry &Reg = Registry();
    std::lock_guard<std::mutex> Guard(Reg.Lock);
    return std::find(Reg.Handles.begin(), Reg.Handles.end(), AHandle) != Reg.Handles.end();
}

void ReleaseThreadHandle(TThreadHandle AHandle)
{
    TThreadRegistry &Reg = Registry();
    std::lock_guard<std::mutex> Guard(Reg.Lock);
    // The remove-erase pair drops every occurrence of the handle, where UnregisterThreadHandle
    // drops only the first.
    Reg.Handles.erase(std::remove(Reg.Handles.begin(), Reg.Handles.end(), AHandle), Reg.Handles.end());
    Reg.Priorities.erase(AHandle);
}
