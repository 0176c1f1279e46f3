/*
 * Puts the flash port on a QSerialPort and blocks the calling thread in Qt's waitFor calls. The
 * clock is a QElapsedTimer started with the object, and the modem lines are the port's DTR and
 * RTS.
 */
#include "flasher/SerialFlashPort.h"

#include <QThread>

namespace {

// A write at 115200 baud of the largest packet takes well under this.
constexpr int WriteWaitMs = 3000;

} // namespace

TSerialFlashPort::TSerialFlashPort(const QString &APortName)
{
    FPort.setPortName(APortName);
    FClock.start();
}

bool TSerialFlashPort::Open(std::string &AError)
{
    FPort.setBaudRate(RomBaud);
    FPort.setDataBits(QSerialPort::Data8);
    FPort.setParity(QSerialPort::NoParity);
    FPort.setStopBits(QSerialPort::OneStop);
    FPort.setFlowControl(QSerialPort::NoFlowControl);
    if (FPort.open(QIODevice::ReadWrite))
        return true;
    AError = FPort.errorString().toStdString();
    return false;
}

bool TSerialFlashPort::Write(const std::string &ABytes)
{
    const auto Size = static_cast<qint64>(ABytes.size());
    if (FPort.write(ABytes.data(), Size) != Size)
        return false;
    // Returns only once nothing is left queued, each wait lasting up to WriteWaitMs; a timeout
    // counts as a failed write.
    while (FPort.bytesToWrite() > 0)
        if (!FPort.waitForBytesWritten(WriteWaitMs))
            return false;
    return true;
}

std::string TSerialFlashPort::Read(int AWaitMs)
{
    // Bytes already buffered come back at once. Otherwise it waits once, up to AWaitMs, and
    // returns whatever has arrived, which may be only part of a reply.
    if (FPort.bytesAvailable() == 0 && !FPort.waitForReadyRead(AWaitMs))
        return {};
    return FPort.readAll().toStdString();
}

void TSerialFlashPort::DiscardInput()
{
    FPort.clear(QSerialPort::Input);
    FPort.readAll();
}

bool TSerialFlashPort::SetBaudRate(int ABaud)
{
    return FPort.setBaudRate(ABaud);
}

std::int64_t TSerialFlashPort::NowMs()
{
    return FClock.elapsed();
}

bool TSerialFlashPort::SetDtr(bool AAsserted)
{
    return FPort.setDataTerminalReady(AAsserted);
}

bool TSerialFlashPort::SetRts(bool AAsserted)
{
    return FPort.setRequestToSend(AAsserted);
}

void TSerialFlashPort::Hold(int AMs)
{
    QThread::msleep(static_cast<unsigned long>(AMs));
}
