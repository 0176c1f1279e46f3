#include "board/ComPort.h"
#include "board/ResetPulse.h"

#include "board/VirtualBoard.h"
#include "platform/SerialDevice.h"
#include "support/DebugTools.h"

#include <QObject>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QThread>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>

namespace {

// The modem lines of an open device, moved on the device's own thread.
class TDeviceLines : public TModemLines
{
public:
    explicit TDeviceLines(QSerialPort &ADevice) : FDevice(ADevice) {}
    bool SetDtr(bool AAsserted) override { return FDevice.setDataTerminalReady(AAsserted); }
    bool SetRts(bool AAsserted) override { return FDevice.setRequestToSend(AAsserted); }
    void Hold(int AMs) override { QThread::msleep(static_cast<unsigned long>(AMs)); }

private:
    QSerialPort &FDevice;
};

// How long reception waits for the rest of a character cut at the end of a chunk. The rest
// follows within microseconds at 115200 baud, but a busy computer may read it much later; only a
// truly lone byte waits this long, and is then shown as it is. More bytes end the wait at once.
constexpr int CharacterRestWaitMs = 1000;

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

// The length of the text up to a character that its end cuts short, or the whole length.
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

bool EndsInsideCharacter(const std::string &AText)
{
    return WholeCharactersLength(AText) < AText.size();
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

// Qt reports open failures by kind only; turn them back into the errno the platform gave.
int OpenErrorNumber(QSerialPort::SerialPortError AError, const std::string &APort)
{
    const std::string Location = SerialDevicePath(APort);
    if (const int Error = SerialDeviceLookupError(Location))
        return Error;
    switch (AError) {
    case QSerialPort::DeviceNotFoundError:
        return ENOENT;
    case QSerialPort::PermissionError:
        // Qt gives the same kind for a refused device and for one that another program holds
        // (its lock file or exclusive mode); a device we may open is therefore busy (EBUSY).
        return SerialDeviceUsable(Location) ? EBUSY : EACCES;
    case QSerialPort::OpenError:
        return EBUSY;
    default:
        return EIO;
    }
}

} // namespace

EComPort::EComPort(int ACode, int APlatformError)
    : std::runtime_error(CodeText(ACode) + (APlatformError == NoPlatformError
                                                ? std::string()
                                                : " (Error: " + std::to_string(APlatformError) + ")")),
      FCode(ACode), FPlatformError(APlatformError)
{
}

std::string EComPort::Reason() const
{
    return FPlatformError == NoPlatformError ? std::string() : std::strerror(FPlatformError);
}

std::string EComPort::CodeText(int ACode)
{
    switch (ACode) {
    case 1: return "Unable to open com port";
    case 2: return "WriteFile function failed";
    case 3: return "ReadFile function failed";
    case 4: return "Invalid Async parameter";
    case 5: return "PurgeComm function failed";
    case 6: return "Unable to get async status";
    case 7: return "SetCommState function failed";
    case 8: return "SetCommTimeouts failed";
    case 9: return "SetupComm function failed";
    case 10: return "ClearCommError function failed";
    case 24: return "Port Not Open";
    default: return "Unknown com port error " + std::to_string(ACode);
    }
}

// What the event thread and the port's home thread share for one open session.
struct TComPort::TShared {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::string Received;
    bool Pending = false;
    bool OpenDone = false;
    int OpenError = 0;
    int WriteFd = -1;
    // While the event thread runs its loop: an object of that thread, for work on the device
    // that must happen there (its modem lines), and the device itself.
    QObject *LineOwner = nullptr;
    QSerialPort *Device = nullptr;
};

// The writer's own descriptor of the device, closed when the last writer lets go, so closing
// the port never pulls a descriptor from under a write in progress.
struct TComPort::TPortFile {
    explicit TPortFile(int AFd) : Fd(AFd) {}
    ~TPortFile() { CloseSerialHandle(Fd); }
    int Fd;
};

// Owns the open device on its own thread, reads whatever arrives and hands it to the home
// thread; while a hand-over waits to be handled, later bytes join it in arrival order.
class TComPort::TEventThread : public QThread
{
public:
    TEventThread(TComPort *AOwner, std::shared_ptr<TShared> AShared, std::string APort)
        : FOwner(AOwner), FReceiver(AOwner->FReceiver.get()), FShared(std::move(AShared)),
          FPort(std::move(APort))
    {
    }

protected:
    void run() override
    {
        QSerialPort Port;
        Port.setPortName(QString::fromStdString(FPort));
        Port.setBaudRate(BaudRate);
        Port.setDataBits(QSerialPort::Data8);
        Port.setParity(QSerialPort::NoParity);
        Port.setStopBits(QSerialPort::OneStop);
        Port.setFlowControl(QSerialPort::NoFlowControl);
        Port.setReadBufferSize(BufferSize);
        if (!Port.open(QIODevice::ReadWrite)) {
            do_Opened(OpenErrorNumber(Port.error(), FPort), -1);
            return;
        }
        // A pseudo-terminal has no modem lines and refuses both; the line works without them.
        Port.setDataTerminalReady(true);
        Port.setRequestToSend(true);
        int DuplicateError = 0;
        const int WriteFd = DuplicateSerialHandle(Port.handle(), DuplicateError);
        if (WriteFd < 0) {
            do_Opened(DuplicateError, -1);
            return;
        }
        QObject::connect(&Port, &QSerialPort::readyRead, &Port, [this, &Port] { do_Receive(Port); });
        QObject::connect(&Port, &QSerialPort::errorOccurred, &Port, [this](QSerialPort::SerialPortError AError) {
            if (AError == QSerialPort::ResourceError || AError == QSerialPort::ReadError)
                do_Post([Owner = FOwner, Shared = FShared] { Owner->do_Error(Shared, EIO); });
        });
        QObject LineOwner;
        {
            std::lock_guard Lock(FShared->Mutex);
            FShared->LineOwner = &LineOwner;
            FShared->Device = &Port;
        }
        do_Opened(0, WriteFd);
        exec();
        std::lock_guard Lock(FShared->Mutex);
        FShared->LineOwner = nullptr;
        FShared->Device = nullptr;
    }

private:
    void do_Opened(int AError, int AWriteFd)
    {
        std::lock_guard Lock(FShared->Mutex);
        FShared->OpenError = AError;
        FShared->WriteFd = AWriteFd;
        FShared->OpenDone = true;
        FShared->Changed.notify_all();
    }

    void do_Receive(QSerialPort &APort)
    {
        if (FReceiving)
            return;
        FReceiving = true;
        for (std::string Bytes = APort.readAll().toStdString(); !Bytes.empty();
             Bytes = APort.readAll().toStdString()) {
            while (EndsInsideCharacter(Bytes) && APort.waitForReadyRead(CharacterRestWaitMs))
                Bytes += APort.readAll().toStdString();
            Bytes.erase(std::remove(Bytes.begin(), Bytes.end(), '\0'), Bytes.end());
            do_HandOver(Bytes);
        }
        FReceiving = false;
    }

    // Reading goes on while the home thread is busy: a home thread that waits for a writer
    // which waits for the board, which waits for us to read, would otherwise stop all three.
    void do_HandOver(const std::string &ABytes)
    {
        TComPort::do_HandOver(FOwner, FReceiver, FShared, ABytes);
    }

    template <class TFunction>
    void do_Post(TFunction AFunction)
    {
        QMetaObject::invokeMethod(FReceiver, std::move(AFunction), Qt::QueuedConnection);
    }

    TComPort *FOwner;
    QObject *FReceiver;
    std::shared_ptr<TShared> FShared;
    std::string FPort;
    bool FReceiving = false;
};

TComPort::TComPort() : FReceiver(std::make_unique<QObject>())
{
}

void TComPort::do_HandOver(TComPort *AOwner, QObject *AReceiver, const std::shared_ptr<TShared> &AShared,
                           const std::string &ABytes)
{
    if (ABytes.empty())
        return;
    std::lock_guard Lock(AShared->Mutex);
    AShared->Received += ABytes;
    if (AShared->Pending)
        return;
    AShared->Pending = true;
    QMetaObject::invokeMethod(AReceiver, [AOwner, AShared] { AOwner->do_Deliver(AShared); }, Qt::QueuedConnection);
}

// The virtual board prints into the same hand-over as a device; the bytes it is told were taken
// let it print more, as a UART's buffer that empties. Its output comes in pieces that may cut a
// character: the first bytes of one wait for its rest in the next piece.
void TComPort::do_OpenVirtual()
{
    auto Shared = std::make_shared<TShared>();
    auto CutCharacter = std::make_shared<std::string>();
    TVirtualBoard::Obj().Open(
        [this, Shared, CutCharacter](const std::string &ABytes) {
            std::string Bytes = std::exchange(*CutCharacter, std::string()) + ABytes;
            *CutCharacter = Bytes.substr(WholeCharactersLength(Bytes));
            Bytes.resize(Bytes.size() - CutCharacter->size());
            // Dropped bytes are taken at once; the others once the link reads them.
            if (const auto Nuls = std::erase(Bytes, '\0'))
                TVirtualBoard::Obj().Taken(static_cast<int>(Nuls));
            do_HandOver(this, FReceiver.get(), Shared, Bytes);
        },
        [this, Shared](const std::string &AReason) {
            DebugOutput("TComPort - the virtual board failed: " + AReason);
            // The handler may close the port, and with it the page that reports the failure.
            QMetaObject::invokeMethod(
                FReceiver.get(), [this, Shared] { do_Error(Shared, EIO); }, Qt::QueuedConnection);
        });
    {
        std::lock_guard Lock(FWriteMutex);
        FShared = std::move(Shared);
    }
    FVirtual = true;
    FConnected = true;
    if (OnAfterOpen)
        OnAfterOpen(this);
}

void TComPort::do_Taken(std::size_t ACount)
{
    if (FVirtual && ACount > 0)
        TVirtualBoard::Obj().Taken(static_cast<int>(ACount));
}

TComPort::~TComPort()
{
    Close();
}

void TComPort::Open()
{
    if (FConnected)
        return;
    if (TVirtualBoard::IsVirtualPort(FPort)) {
        do_OpenVirtual();
        return;
    }
    auto Shared = std::make_shared<TShared>();
    auto Thread = std::make_unique<TEventThread>(this, Shared, FPort);
    Thread->start();
    {
        std::unique_lock Lock(Shared->Mutex);
        Shared->Changed.wait(Lock, [&] { return Shared->OpenDone; });
    }
    if (Shared->OpenError != 0) {
        Thread->wait();
        throw EComPort(1, Shared->OpenError);
    }
    {
        std::lock_guard Lock(FWriteMutex);
        FWriteFile = std::make_shared<TPortFile>(Shared->WriteFd);
        FShared = std::move(Shared);
    }
    FEventThread = std::move(Thread);
    FConnected = true;
    if (OnAfterOpen)
        OnAfterOpen(this);
}

void TComPort::Close()
{
    if (!FConnected)
        return;
    FConnected = false;
    std::shared_ptr<TShared> Shared;
    {
        std::lock_guard Lock(FWriteMutex);
        FWriteFile.reset();
        Shared = std::move(FShared);
    }
    if (FVirtual) {
        FVirtual = false;
        TVirtualBoard::Obj().Close();
    } else {
        FEventThread->quit();
        FEventThread->wait();
        FEventThread.reset();
    }
    if (OnAfterClose)
        OnAfterClose(this);
}

void TComPort::WriteStr(const std::string &AStr)
{
    if (FVirtual) {
        if (!FConnected)
            throw EComPort(24);
        TVirtualBoard::Obj().Write(AStr);
        return;
    }
    std::shared_ptr<TPortFile> File;
    {
        std::lock_guard Lock(FWriteMutex);
        File = FWriteFile;
    }
    if (!File)
        throw EComPort(24);
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WriteTimeoutConstant) +
                          std::chrono::milliseconds(WriteTimeoutPerByte) * AStr.size();
    if (const int Error = WriteSerialBefore(File->Fd, AStr.data(), AStr.size(), Deadline))
        throw EComPort(2, Error);
}

bool TComPort::HardReset()
{
    if (FVirtual) {
        TVirtualBoard::Obj().Restart(true);
        return true;
    }
    std::shared_ptr<TShared> Shared;
    {
        std::lock_guard Lock(FWriteMutex);
        Shared = FShared;
    }
    if (!Shared)
        return false;
    auto Pulsed = std::make_shared<std::promise<bool>>();
    std::future<bool> Moved = Pulsed->get_future();
    {
        std::lock_guard Lock(Shared->Mutex);
        if (!Shared->LineOwner)
            return false;
        QMetaObject::invokeMethod(
            Shared->LineOwner,
            [Shared, Pulsed] {
                TDeviceLines Lines(*Shared->Device);
                Pulsed->set_value(TResetPulse::Run(Lines));
            },
            Qt::QueuedConnection);
    }
    // A loop that ends first drops the call, and with it the promise.
    try {
        return Moved.wait_for(std::chrono::milliseconds(HardResetWaitMs)) == std::future_status::ready && Moved.get();
    } catch (const std::future_error &) {
        return false;
    }
}

int TComPort::ReadStr(std::string &AStr, int ACount)
{
    AStr.clear();
    if (!FConnected)
        throw EComPort(24);
    std::lock_guard Lock(FShared->Mutex);
    std::string &Received = FShared->Received;
    std::size_t Cut = std::min(static_cast<std::size_t>(std::max(ACount, 0)), Received.size());
    for (int Extra = 0; Extra < 3 && Cut > 0 && Cut < Received.size() &&
                        (static_cast<unsigned char>(Received[Cut]) & 0xC0) == 0x80;
         ++Extra)
        ++Cut;
    AStr = SanitiseUtf8(Received.substr(0, Cut));
    Received.erase(0, Cut);
    do_Taken(Cut);
    return static_cast<int>(Cut);
}

int TComPort::InputCount()
{
    if (!FConnected)
        return 0;
    std::lock_guard Lock(FShared->Mutex);
    return static_cast<int>(FShared->Received.size());
}

void TComPort::do_Deliver(const std::shared_ptr<TShared> &AShared)
{
    if (AShared != FShared)
        return;
    {
        std::lock_guard Lock(AShared->Mutex);
        AShared->Pending = false;
    }
    try {
        // Bytes are thrown away only when nobody reads them: bytes that arrive after the count
        // was taken belong to the next hand-over, which the event thread has already posted.
        if (!OnRxChar) {
            std::lock_guard Lock(AShared->Mutex);
            do_Taken(AShared->Received.size());
            AShared->Received.clear();
        } else if (const int Count = InputCount(); Count > 0) {
            const auto Handler = OnRxChar;
            Handler(this, std::min(Count, DeliverySlice));
            do_DeliverRest(AShared, Count);
        }
    } catch (const std::exception &E) {
        DebugOutput("TComPort.do_Deliver - " + std::string(E.what()));
    }
}

// What the reader took from a larger arrival leaves the rest for a later turn. Bytes that came
// meanwhile have a hand-over of their own, and a reader that took nothing is not asked again.
void TComPort::do_DeliverRest(const std::shared_ptr<TShared> &AShared, int ACount)
{
    {
        std::lock_guard Lock(AShared->Mutex);
        const std::size_t Left = AShared->Received.size();
        if (AShared != FShared || AShared->Pending || Left == 0 || Left >= static_cast<std::size_t>(ACount))
            return;
        AShared->Pending = true;
    }
    QMetaObject::invokeMethod(
        FReceiver.get(), [this, AShared] { do_Deliver(AShared); }, Qt::QueuedConnection);
}

void TComPort::ReportError(int AError)
{
    std::shared_ptr<TShared> Shared;
    {
        std::lock_guard Lock(FWriteMutex);
        if (!FWriteFile && !(FVirtual && FShared))
            return;
        Shared = FShared;
    }
    QMetaObject::invokeMethod(
        FReceiver.get(), [this, Shared, AError] { do_Error(Shared, AError); }, Qt::QueuedConnection);
}

void TComPort::do_Error(const std::shared_ptr<TShared> &AShared, int AError)
{
    // The handler may close the port, which clears the handlers: it runs from a copy.
    if (AShared == FShared && OnError) {
        const auto Handler = OnError;
        Handler(this, AError);
    }
}

void EnumerateSerialPorts(std::vector<std::string> &AList)
{
    std::vector<std::string> Names;
    for (const QSerialPortInfo &Info : QSerialPortInfo::availablePorts())
        Names.push_back(Info.portName().toStdString());
    std::stable_sort(Names.begin(), Names.end(), [](const std::string &A, const std::string &B) {
        return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](unsigned char X, unsigned char Y) {
            return std::tolower(X) < std::tolower(Y);
        });
    });
    AList = std::move(Names);
}
