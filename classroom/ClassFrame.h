#pragma once

#include <QByteArray>
#include <deque>
#include <string>

#include "core/JsonData.h"

// The frames of a class's TLS stream: a 4-byte big-endian length and the text of one JSON object.
// The reader takes the bytes as they come, in pieces of any size, and yields whole frames; a
// length of 0 or over the limit, or a frame that is not a JSON object, is a protocol fault, told
// as soon as its length is read and never buffered.
class TClassFrame
{
public:
    explicit TClassFrame(int AMaxFrame = 0 /* TClassLimits::MaxFrame */);

    // A message of the class's stream: its "Kind" set, its other members for the caller to add.
    static TJsonData Message(const std::string &AKind);
    // The frame of a message, exact to the byte (backslashes included); empty when the message has
    // no object or its text is over AMaxFrame (TClassLimits::MaxFrame when 0).
    static QByteArray Pack(const TJsonData &AMessage, int AMaxFrame = 0);

    // Takes the next bytes; false once the stream has a fault (later bytes are ignored).
    bool Feed(const char *AData, qsizetype ASize);
    bool Feed(const QByteArray &ABytes);
    // Moves the oldest whole frame into AMessage; false when none is waiting.
    bool Next(TJsonData &AMessage);
    bool Fault() const;
    // Whether the fault was a length of 0 or over the limit.
    bool Oversized() const;
    // Forgets what was buffered and the fault, for a new stream.
    void Reset();

    // A member of a received message as an integer or a flag: 0 / false when it is missing or is
    // no integer, for messages come from a peer that may send anything.
    static int IntegerOf(const TJsonData &AMessage, const std::string &AName);
    static bool BooleanOf(const TJsonData &AMessage, const std::string &AName);

private:
    int FMaxFrame;
    QByteArray FPending;
    std::deque<TJsonData> FFrames;
    bool FFault = false;
    bool FOversized = false;
};
