/*
 * Frames and unframes the messages of a class's stream. Pack puts a message's exact text behind
 * its 4-byte big-endian length. Feed appends arriving bytes to FPending, cuts off each whole
 * frame, parses it and queues it for Next in arrival order. A bad length or a body that is no JSON
 * object sets a fault that stays until Reset, and from then on Feed drops everything. IntegerOf
 * and BooleanOf read members of peer messages without letting an exception out.
 */
#include "classroom/ClassFrame.h"

#include <QtEndian>
#include <stdexcept>

#include "classroom/ClassLimits.h"

namespace {

constexpr int HeaderSize = 4;

int LimitOf(int AMaxFrame)
{
    // Zero or a negative limit means the shared default, so TClassFrame(0) and Pack(M, 0) both
    // bound frames at TClassLimits::MaxFrame.
    return AMaxFrame > 0 ? AMaxFrame : TClassLimits::MaxFrame;
}

} // namespace

TClassFrame::TClassFrame(int AMaxFrame) : FMaxFrame(LimitOf(AMaxFrame))
{}

TJsonData TClassFrame::Message(const std::string &AKind)
{
    TJsonData Message;
    Message.SetValues("Kind", AKind);
    return Message;
}

QByteArray TClassFrame::Pack(const TJsonData &AMessage, int AMaxFrame)
{
    const std::string Text = AMessage.ExactText();
    // The limit counts only the text, not the header. A 10-byte text makes a 14-byte frame: 00 00
    // 00 0A and then the text.
    if (Text.empty() || Text.size() > static_cast<size_t>(LimitOf(AMaxFrame)))
        return {};
    QByteArray Frame(HeaderSize, '\0');
    qToBigEndian(static_cast<quint32>(Text.size()), Frame.data());
    Frame.append(Text.data(), qsizetype(Text.size()));
    return Frame;
}

bool TClassFrame::Feed(const char *AData, qsizetype ASize)
{
    if (FFault)
        return false;
    FPending.append(AData, ASize);
    // Start walks past the frames already taken, and the buffer is trimmed once at the end, so a
    // piece holding several frames costs one removal.
    qsizetype Start = 0;
    while (FPending.size() - Start >= HeaderSize) {
        const quint32 Length = qFromBigEndian<quint32>(FPending.constData() + Start);
        // The length is judged as soon as its four bytes are in, before any body is waited for, so
        // an announced length over FMaxFrame never makes the buffer grow toward it.
        if (Length == 0 || Length > static_cast<quint32>(FMaxFrame)) {
            FFault = true;
            FOversized = true;
            FPending.clear();
            return false;
        }
        // An incomplete body waits in FPending with its header for the next Feed. With a length of
        // 10 and 7 body bytes here, the loop stops with Start on that header.
        if (FPending.size() - Start - HeaderSize < qsizetype(Length))
            break;
        TJsonData Message(std::string(FPending.constData() + Start + HeaderSize, Length));
        if (!Message.HasObject()) {
            FFault = true;
            FPending.clear();
            return false;
        }
        FFrames.push_back(std::move(Message));
        Start += HeaderSize + qsizetype(Length);
    }
    FPending.remove(0, Start);
    return true;
}

bool TClassFrame::Feed(const QByteArray &ABytes)
{
    return Feed(ABytes.constData(), ABytes.size());
}

bool TClassFrame::Next(TJsonData &AMessage)
{
    if (FFrames.empty())
        return false;
    AMessage = std::move(FFrames.front());
    FFrames.pop_front();
    return true;
}

bool TClassFrame::Fault() const
{
    return FFault;
}

bool TClassFrame::Oversized() const
{
    return FOversized;
}

void TClassFrame::Reset()
{
    FPending.clear();
    FFrames.clear();
    FFault = false;
    FOversized = false;
}

int TClassFrame::IntegerOf(const TJsonData &AMessage, const std::string &AName)
{
    try {
        return AMessage.Integers(AName);
    } catch (const std::exception &) {
        // A missing member or a value of another type makes Integers throw, and that reads as 0
        // here.
        return 0;
    }
}

bool TClassFrame::BooleanOf(const TJsonData &AMessage, const std::string &AName)
{
    // Only exactly 1 is true; 2, -1 or a missing member are all false.
    return IntegerOf(AMessage, AName) == 1;
}
