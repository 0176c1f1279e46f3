#include "board/TransferEcho.h"

#include <algorithm>
#include <string_view>

namespace {

const std::string_view Prompts[] = {">>> ", "... "};
// How far ahead an echo is looked for, should the board have swallowed a line.
constexpr std::size_t SearchDepth = 64;

// The line without the prompts in front of it; APrompted tells whether it had any.
std::string_view WithoutPrompts(std::string_view ALine, bool &APrompted)
{
    APrompted = false;
    for (bool Found = true; Found;) {
        Found = false;
        for (const std::string_view Prompt : Prompts)
            if (ALine.starts_with(Prompt)) {
                ALine.remove_prefix(Prompt.size());
                APrompted = Found = true;
            }
    }
    return ALine;
}

std::string_view WithoutLineEnd(std::string_view ALine)
{
    while (!ALine.empty() && (ALine.back() == '\n' || ALine.back() == '\r'))
        ALine.remove_suffix(1);
    return ALine;
}

} // namespace

TTransferEcho::TTransferEcho(TTickSource ATickSource) : FTickSource(std::move(ATickSource))
{}

void TTransferEcho::Expect(const std::string &ALine)
{
    std::lock_guard Lock(FLock);
    FAwaited.push_back(ALine);
    if (FAwaited.size() > MostAwaited)
        FAwaited.pop_front();
}

std::string TTransferEcho::Filter(const std::string &AText)
{
    std::lock_guard Lock(FLock);
    std::string Shown;
    std::size_t From = 0;
    for (auto End = AText.find('\n'); End != std::string::npos; End = AText.find('\n', From)) {
        FLine.append(AText, From, End + 1 - From);
        From = End + 1;
        if (!do_IsEcho(FLine))
            Shown.append(FLine, FShown);
        else if (FShown > 0)
            // A prompt already let through still ends its line, so that what follows the
            // hidden echo starts a line of its own.
            Shown += "\r\n";
        FLine.clear();
        FShown = 0;
    }
    const bool Grew = From < AText.size();
    FLine.append(AText, From);
    if (FShown < FLine.size()) {
        if (!do_CouldBeEcho(FLine)) {
            Shown.append(FLine, FShown);
            FShown = FLine.size();
        } else if (Grew) {
            FHeldSince = FTickSource();
        }
    }
    return Shown;
}

std::string TTransferEcho::Release(bool ALineQueued)
{
    std::lock_guard Lock(FLock);
    const double Limit = FAwaited.empty() && !ALineQueued ? HoldLimitMs : AwaitLimitMs;
    if (FShown == FLine.size() || FTickSource() - FHeldSince < Limit)
        return {};
    std::string Held = FLine.substr(FShown);
    FShown = FLine.size();
    return Held;
}

bool TTransferEcho::EndPrompt()
{
    std::lock_guard Lock(FLock);
    bool Prompted = false;
    if (FShown == 0 && WithoutPrompts(FLine, Prompted).empty() && Prompted)
        FLine.clear();
    return FShown > 0;
}

void TTransferEcho::Clear()
{
    std::lock_guard Lock(FLock);
    FAwaited.clear();
}

// A line is an echo when, behind its prompts, it is one of the awaited lines; the ones awaited
// before it are forgotten, as the board has passed them.
bool TTransferEcho::do_IsEcho(const std::string &ALine)
{
    if (FAwaited.empty())
        return false;
    bool Prompted = false;
    const std::string_view Text = WithoutPrompts(WithoutLineEnd(ALine), Prompted);
    const auto Last = FAwaited.begin() + static_cast<std::ptrdiff_t>(std::min(SearchDepth, FAwaited.size()));
    const auto Found = std::find(FAwaited.begin(), Last, Text);
    if (Found == Last)
        return false;
    FAwaited.erase(FAwaited.begin(), Found + 1);
    return true;
}

// The primary prompt, whole or still arriving, is held, as the echo of a line typed next may
// follow it on the same line; so is what could still grow into an awaited echo, behind the
// continuation prompt as well.
bool TTransferEcho::do_CouldBeEcho(const std::string &APart) const
{
    bool Prompted = false;
    const std::string_view Rest = WithoutPrompts(WithoutLineEnd(APart), Prompted);
    if (Rest.empty() || Prompts[0].starts_with(Rest))
        return true;
    if (FAwaited.empty())
        return false;
    if (Prompts[1].starts_with(Rest))
        return true;
    const auto Last = FAwaited.begin() + static_cast<std::ptrdiff_t>(std::min(SearchDepth, FAwaited.size()));
    return std::any_of(FAwaited.begin(), Last,
                       [&](const std::string &AAwaited) { return std::string_view(AAwaited).starts_with(Rest); });
}
