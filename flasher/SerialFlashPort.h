#pragma once

#include "flasher/FlashPort.h"

#include <QElapsedTimer>
#include <QSerialPort>

#include <string>

// The flash port on a real serial port. It opens the port at the ROM loader's 115200 baud, 8N1,
// and blocks in its reads and writes: the installer runs on a thread of its own.
class TSerialFlashPort : public TFlashPort, private TModemLines
{
public:
    static constexpr int RomBaud = 115200;

    explicit TSerialFlashPort(const QString &APortName);

    // False, with AError saying why (busy, missing, no permission), when the port cannot open.
    bool Open(std::string &AError);

    bool Write(const std::string &ABytes) override;
    std::string Read(int AWaitMs) override;
    void DiscardInput() override;
    bool SetBaudRate(int ABaud) override;
    std::int64_t NowMs() override;
    TModemLines &Lines() override { return *this; }

private:
    bool SetDtr(bool AAsserted) override;
    bool SetRts(bool AAsserted) override;
    void Hold(int AMs) override;

    QSerialPort FPort;
    QElapsedTimer FClock;
};
