#include "board/ComPort.h"
#include "board/ResetPulse.h"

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

bool EndsInsideCharacter(const std::string &AText)
{
    return WholeCharactersLength(AText) < AText.size();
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

// What the event thread and the port's home thread share for one open device.
struct TComPort::TDevice {
    std::mutex Mutex;
    std::condition_variable Changed;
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

// Owns the open device on its own thread and hands whatever arrives to the port's reception.
class TComPort::TEventThread : public QThread
{
public:
    TEventThread(TComPort *AOwner, std::shared_ptr<TDevice> ADevice, std::shared_ptr<TReception> ASession,
                 std::string APort)
        : FOwner(AOwner), FDevice(std::move(ADevice)), FSession(std::move(ASession)), FPort(std::move(APort))
    {}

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
                FOwner->do_Failed(FSession, EIO);
        });
        QObject LineOwner;
        {
            std::lock_guard Lock(FDevice->Mutex);
            FDevice->LineOwner = &LineOwner;
            FDevice->Device = &Port;
        }
        do_Opened(0, WriteFd);
        exec();
        std::lock_guard Lock(FDevice->Mutex);
        FDevice->LineOwner = nullptr;
        FDevice->Device = nullptr;
    }

private:
    void do_Opened(int AError, int AWriteFd)
    {
        std::lock_guard Lock(FDevice->Mutex);
        FDevice->OpenError = AError;
        FDevice->WriteFd = AWriteFd;
        FDevice->OpenDone = true;
        FDevice->Changed.notify_all();
    }

    void do_Receive(QSerialPort &APort)
    {
        if (FReceiving)
            return;
        FReceiving = true;
        for (std::string Bytes = APort.readAll().toStdString(); !Bytes.empty(); Bytes = APort.readAll().toStdString()) {
            while (EndsInsideCharacter(Bytes) && APort.waitForReadyRead(CharacterRestWaitMs))
                Bytes += APort.readAll().toStdString();
            Bytes.erase(std::remove(Bytes.begin(), Bytes.end(), '\0'), Bytes.end());
            FOwner->do_Received(FSession, Bytes);
        }
        FReceiving = false;
    }

    TComPort *FOwner;
    std::shared_ptr<TDevice> FDevice;
    std::shared_ptr<TReception> FSession;
    std::string FPort;
    bool FReceiving = false;
};

TComPort::TComPort()
{
    SetPort("COM1");
}

TComPort::~TComPort()
{
    Close();
}

void TComPort::Open()
{
    if (Connected())
        return;
    auto Device = std::make_shared<TDevice>();
    const std::shared_ptr<TReception> Session = do_BeginSession();
    auto Thread = std::make_unique<TEventThread>(this, Device, Session, Port());
    Thread->start();
    {
        std::unique_lock Lock(Device->Mutex);
        Device->Changed.wait(Lock, [&] { return Device->OpenDone; });
    }
    if (Device->OpenError != 0) {
        Thread->wait();
        do_EndSession();
        throw EComPort(1, Device->OpenError);
    }
    {
        std::lock_guard Lock(FWriteMutex);
        FWriteFile = std::make_shared<TPortFile>(Device->WriteFd);
        FDevice = std::move(Device);
    }
    FEventThread = std::move(Thread);
    do_Opened();
}

void TComPort::Close()
{
    if (!Connected())
        return;
    do_EndSession();
    {
        std::lock_guard Lock(FWriteMutex);
        FWriteFile.reset();
        FDevice.reset();
    }
    FEventThread->quit();
    FEventThread->wait();
    FEventThread.reset();
    do_Closed();
}

void TComPort::WriteStr(const std::string &AStr)
{
    std::shared_ptr<TPortFile> File;
    {
        std::lock_guard Lock(FWriteMutex);
        File = FWriteFile;
    }
    if (!File)
        throw EComPort(24);
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WriteTimeoutConstant)
                          + std::chrono::milliseconds(WriteTimeoutPerByte) * AStr.size();
    if (const int Error = WriteSerialBefore(File->Fd, AStr.data(), AStr.size(), Deadline))
        throw EComPort(2, Error);
}

bool TComPort::HardReset()
{
    std::shared_ptr<TDevice> Device;
    {
        std::lock_guard Lock(FWriteMutex);
        Device = FDevice;
    }
    if (!Device)
        return false;
    auto Pulsed = std::make_shared<std::promise<bool>>();
    std::future<bool> Moved = Pulsed->get_future();
    {
        std::lock_guard Lock(Device->Mutex);
        if (!Device->LineOwner)
            return false;
        QMetaObject::invokeMethod(
            Device->LineOwner,
            [Device, Pulsed] {
                TDeviceLines Lines(*Device->Device);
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

void EnumerateSerialPorts(std::vector<std::string> &AList)
{
    std::vector<std::string> Names;
    for (const QSerialPortInfo &Info : QSerialPortInfo::availablePorts())
        Names.push_back(Info.portName().toStdString());
    std::stable_sort(Names.begin(), Names.end(), [](const std::string &A, const std::string &B) {
        return std::lexicographical_compare(
            A.begin(), A.end(), B.begin(), B.end(),
            [](unsigned char X, unsigned char Y) { return std::tolower(X) < std::tolower(Y); });
    });
    AList = std::move(Names);
}
