#pragma once

#include <memory>
#include <string>
#include <vector>

class TSerialUnit;
class TTransfer;

// The one entry to the board for the whole program: holds at most one connection, replaces it
// on every connect and forwards the board operations to it. Used from the GUI thread.
class TSerial
{
public:
    TSerial();
    ~TSerial();
    TSerial(const TSerial &) = delete;
    TSerial &operator=(const TSerial &) = delete;

    static TSerial &Obj();

    // AText is a port name or a command such as "/connect COM7" (the text after the first blank).
    void Connect(const std::string &AText);
    // Reconnects to the current unit's port.
    void Open();
    void Close();
    // Shutdown: stops the current unit's worker at once.
    void Terminate();

    std::string Port();
    void SetPort(const std::string &AValue);
    std::vector<std::string> PortList();
    std::string GetText();
    bool Connected();
    // Why the last Connect or Open failed, such as "Unable to open com port (Error: 16):
    // Device or resource busy"; empty after a successful one.
    const std::string &LastError() const { return FLastError; }

    // Whether the terminal shows the echo of the lines the link types for itself (program
    // framing, file writes, the library exchange, the clean-up after a stop); hidden unless
    // asked for. Lasts across connections.
    void SetShowTransferEcho(bool AValue);
    bool ShowTransferEcho() const { return FShowTransferEcho; }

    void Stop();
    void Write(const std::string &AText);
    void WriteLn(const std::string &AText);
    void RunCode(const std::string &AText, bool ANeedStop);
    void SaveToFile(const std::string &AFilename, const std::string &AText, bool ANeedStop);
    // A program run or a file written or read through the board's raw REPL (see TSerialUnit).
    void Transfer(const std::shared_ptr<TTransfer> &ATransfer, bool ANeedStop);
    void UploadFile(const std::string &AFilename, bool ANeedStop);
    void UploadFile(const std::string &AFilename, const std::string &AAs, bool ANeedStop);

    // The current unit, or none; for tests and diagnostics.
    TSerialUnit *Unit() const { return FSerialUnit.get(); }

private:
    TSerialUnit &do_Unit();
    void do_Open(const std::string &APort);
    void do_Retire(std::unique_ptr<TSerialUnit> AUnit);
    void do_FreeEndedUnits();

    std::unique_ptr<TSerialUnit> FSerialUnit;
    std::vector<std::unique_ptr<TSerialUnit>> FRetired;
    std::string FLastError;
    bool FShowTransferEcho = false;
};
