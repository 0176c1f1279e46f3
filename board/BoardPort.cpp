#include "board/BoardPort.h"

#include "support/DebugTools.h"

#include <QObject>

#include <algorithm>
#include <cstring>

namespace {

// Length of the valid UTF-8 character at AIndex, 0 when the bytes there are not one, and -1
// when they are a valid beginning that the text cuts short.
int SequenceLength(const std::string &AText, std::size_t AIndex)
{
    const auto Lead = static_cast<unsigned char>(AText[AIndex]);
    if (Lead < 0x80)
        return 1;
    int Length;
    unsigned char Low = 0x80, High = 0xBF;
    if (Lead >= 0xC2 && Lead <= 0xDF) {
        Length = 2;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
        Length = 3;
        Low = Lead == 0xE0 ? 0xA0 : Low;
        High = Lead == 0xED ? 0x9F : High;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        Length = 4;
        Low = Lead == 0xF0 ? 0x90 : Low;
        High = Lead == 0xF4 ? 0x8F : High;
    } else {
        return 0;
    }
    for (int Offset = 1; Offset < Length; ++Offset) {
        if (AIndex + Offset >= AText.size())
            return -1;
        const auto Next = static_cast<unsigned char>(AText[AIndex + Offset]);
        if (Next < (Offset == 1 ? Low : 0x80) || Next > (Offset == 1 ? High : 0xBF))
            return 0;
    }
    return Length;
}

// Valid characters pass unchanged; every other byte becomes the Latin-1 character of its value,
// so no received byte is lost and the result is always valid UTF-8.
std::string SanitiseUtf8(const std::string &ABytes)
{
    std::string Result;
    Result.reserve(ABytes.size());
    for (std::size_t Index = 0; Index < ABytes.size();) {
        const int Length = SequenceLength(ABytes, Index);
        if (Length > 0) {
            Result.append(ABytes, Index, Length);
            Index += Length;
        } else {
            const auto Byte = static_cast<unsigned char>(ABytes[Index++]);
            Result += static_cast<char>(0xC0 | (Byte >> 6));
            Result += static_cast<char>(0x80 | (Byte & 0x3F));
        }
    }
    return Result;
}

} // namespace

std::size_t WholeCharactersLength(const std::string &AText)
{
    const std::size_t First = AText.size() > 3 ? AText.size() - 3 : 0;
    for (std::size_t Index = AText.size(); Index > First; --Index) {
        const auto Byte = static_cast<unsigned char>(AText[Index - 1]);
        if (Byte < 0x80 || Byte >= 0xC0)
            return SequenceLength(AText, Index - 1) == -1 ? Index - 1 : AText.size();
    }
    return AText.size();
}

EComPort::EComPort(int ACode, int APlatformError)
    : std::runtime_error(
        CodeText(ACode)
        + (APlatformError == NoPlatformError ? std::string() : " (Error: " + std::to_string(APlatformError) + ")")),
      FCode(ACode), FPlatformError(APlatformError)
{}

std::string EComPort::Reason() const
{
    return FPlatformError == NoPlatformError ? std::string() : std::strerror(FPlatformError);
}

std::string EComPort::CodeText(int ACode)
{
    switch (ACode) {
    case 1:
        return "Unable to open com port";
    case 2:
        return "WriteFile function failed";
    case 3:
        return "ReadFile function failed";
    case 4:
        return "Invalid Async parameter";
    case 5:
        return "PurgeComm function failed";
    case 6:
        return "Unable to get async status";
    case 7:
        return "SetCommState function failed";
    case 8:
        return "SetCommTimeouts failed";
    case 9:
        return "SetupComm function failed";
    case 10:
        return "ClearCommError function failed";
    case 24:
        return "Port Not Open";
    default:
        return "Unknown com port error " + std::to_string(ACode);
    }
}

// While a hand-over waits to be handled on the home thread, later bytes join it in arrival order.
struct TBoardPort::TReception {
    std::mutex Mutex;
    std::string Received;
    bool Pending = false;
};

TBoardPort::TBoardPort() : FReceiver(std::make_unique<QObject>())
{}

TBoardPort::~TBoardPort() = default;

std::shared_ptr<TBoardPort::TReception> TBoardPort::do_BeginSession()
{
    auto Session = std::make_shared<TReception>();
    std::lock_guard Lock(FSessionMutex);
    FSession = Session;
    return Session;
}

void TBoardPort::do_Opened()
{
    FConnected = true;
    if (OnAfterOpen)
        OnAfterOpen(this);
}

std::shared_ptr<TBoardPort::TReception> TBoardPort::do_EndSession()
{
    FConnected = false;
    std::lock_guard Lock(FSessionMutex);
    return std::move(FSession);
}

void TBoardPort::do_Closed()
{
    if (OnAfterClose)
        OnAfterClose(this);
}

// Reading goes on while the home thread is busy: a home thread that waits for a writer which
// waits for the board, which waits for the device to be read, would otherwise stop all three.
void TBoardPort::do_Received(const std::shared_ptr<TReception> &ASession, const std::string &ABytes)
{
    if (ABytes.empty())
        return;
    std::lock_guard Lock(ASession->Mutex);
    ASession->Received += ABytes;
    if (ASession->Pending)
        return;
    ASession->Pending = true;
    QMetaObject::invokeMethod(
        FReceiver.get(), [this, ASession] { do_Deliver(ASession); }, Qt::QueuedConnection);
}

void TBoardPort::do_Failed(const std::shared_ptr<TReception> &ASession, int AError)
{
    QMetaObject::invokeMethod(
        FReceiver.get(), [this, ASession, AError] { do_Error(ASession, AError); }, Qt::QueuedConnection);
}

int TBoardPort::ReadStr(std::string &AStr, int ACount)
{
    AStr.clear();
    std::shared_ptr<TReception> Session;
    {
        std::lock_guard Lock(FSessionMutex);
        Session = FSession;
    }
    if (!FConnected || !Session)
        throw EComPort(24);
    std::lock_guard Lock(Session->Mutex);
    std::string &Received = Session->Received;
    std::size_t Cut = std::min(static_cast<std::size_t>(std::max(ACount, 0)), Received.size());
    for (int Extra = 0;
         Extra < 3 && Cut > 0 && Cut < Received.size() && (static_cast<unsigned char>(Received[Cut]) & 0xC0) == 0x80;
         ++Extra)
        ++Cut;
    AStr = SanitiseUtf8(Received.substr(0, Cut));
    Received.erase(0, Cut);
    if (Cut > 0)
        do_Taken(Cut);
    return static_cast<int>(Cut);
}

int TBoardPort::InputCount()
{
    std::shared_ptr<TReception> Session;
    {
        std::lock_guard Lock(FSessionMutex);
        Session = FSession;
    }
    if (!FConnected || !Session)
        return 0;
    std::lock_guard Lock(Session->Mutex);
    return static_cast<int>(Session->Received.size());
}

void TBoardPort::do_Deliver(const std::shared_ptr<TReception> &ASession)
{
    {
        std::lock_guard Lock(FSessionMutex);
        if (ASession != FSession)
            return;
    }
    {
        std::lock_guard Lock(ASession->Mutex);
        ASession->Pending = false;
    }
    try {
        // Bytes are thrown away only when nobody reads them: bytes that arrive after the count
        // was taken belong to the next hand-over, which has already been posted.
        if (!OnRxChar) {
            std::lock_guard Lock(ASession->Mutex);
            if (!ASession->Received.empty())
                do_Taken(ASession->Received.size());
            ASession->Received.clear();
        } else if (const int Count = InputCount(); Count > 0) {
            const auto Handler = OnRxChar;
            Handler(this, std::min(Count, DeliverySlice));
            do_DeliverRest(ASession, Count);
        }
    } catch (const std::exception &E) {
        DebugOutput("TBoardPort.do_Deliver - " + std::string(E.what()));
    }
}

// What the reader took from a larger arrival leaves the rest for a later turn. Bytes that came
// meanwhile have a hand-over of their own, and a reader that took nothing is not asked again.
void TBoardPort::do_DeliverRest(const std::shared_ptr<TReception> &ASession, int ACount)
{
    {
        std::lock_guard SessionLock(FSessionMutex);
        if (ASession != FSession)
            return;
        std::lock_guard Lock(ASession->Mutex);
        const std::size_t Left = ASession->Received.size();
        if (ASession->Pending || Left == 0 || Left >= static_cast<std::size_t>(ACount))
            return;
        ASession->Pending = true;
    }
    QMetaObject::invokeMethod(
        FReceiver.get(), [this, ASession] { do_Deliver(ASession); }, Qt::QueuedConnection);
}

void TBoardPort::ReportError(int AError)
{
    std::shared_ptr<TReception> Session;
    {
        std::lock_guard Lock(FSessionMutex);
        Session = FSession;
    }
    if (Session)
        do_Failed(Session, AError);
}

void TBoardPort::do_Error(const std::shared_ptr<TReception> &ASession, int AError)
{
    {
        std::lock_guard Lock(FSessionMutex);
        if (ASession != FSession)
            return;
    }
    // The handler may close the port, which clears the handlers: it runs from a copy.
    if (OnError) {
        const auto Handler = OnError;
        Handler(this, AError);
    }
}
