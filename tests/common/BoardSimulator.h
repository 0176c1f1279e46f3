#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class QProcess;
class QTemporaryDir;

// Starts and owns one simulated ESP32 MicroPython board behind a pseudo-terminal, for tests.
class TBoardSimulator
{
public:
    struct TOptions {
        // Bytes per second on the wire are PaceBaud / 10 in both directions; 0 sends at once.
        int PaceBaud = 0;
        // The firmware the board plays: "v1.9.4" (the ESP32's, no raw-paste) or "v1.22.2" (with
        // raw-paste); empty is v1.9.4.
        std::string Firmware;
        // Files put into the flash folder before the board boots (name relative to the flash root).
        std::map<std::string, std::string> FlashFiles;
        // Folder to work in (it must exist); empty makes a temporary folder that Stop() removes.
        std::string Folder;
        int StartTimeOutMs = 30000;
    };

    TBoardSimulator();
    explicit TBoardSimulator(TOptions AOptions);
    ~TBoardSimulator();
    TBoardSimulator(const TBoardSimulator &) = delete;
    TBoardSimulator &operator=(const TBoardSimulator &) = delete;

    // Starts socat and the board, waits until the board has printed its first prompt and
    // answers whether it did; ErrorText() says why not.
    bool Start();
    void Stop();
    bool Running() const;
    // Presses the board's EN button: it starts again as at power-on.
    void PressReset() const;

    // The real device, /dev/pts/N, which both open() and QSerialPort accept.
    std::string PortName() const;
    // The symbolic link in the working folder that points at PortName().
    std::string LinkName() const;
    std::string FlashFolder() const;
    // What the board printed from power-on up to and including its first prompt.
    std::string StartText() const;
    std::string ErrorText() const;

    // Files as the board's flash holds them after each finished command.
    void WriteFlashFile(const std::string &AName, const std::string &AText) const;
    std::string ReadFlashFile(const std::string &AName) const;
    bool FlashFileExists(const std::string &AName) const;
    std::vector<std::string> FlashFileNames() const;

private:
    bool Fail(const std::string &AText);
    bool ReadUntilPrompt();

    TOptions FOptions;
    std::unique_ptr<QTemporaryDir> FTempDir;
    std::unique_ptr<QProcess> FProcess;
    std::string FFolder;
    std::string FPortName;
    std::string FStartText;
    std::string FErrorText;
    // Kept open for the board's life: a pty whose last user closes it ends socat, and tests
    // open and close the port many times.
    int FHoldFd = -1;
};
