#pragma once

#include <string>
#include <vector>

#include "core/JsonData.h"

// The board's connection as the student sees it: which port, which board and library version,
// or why there is none; and the machine's serial ports to choose from. Pages receive it as the
// message "BoardState", the window's title is made from it.
class TBoardState
{
public:
    enum class TConnection { NotConnected, Connected, Failed, Lost };

    // One serial port of the machine; Bridge names the USB serial chip of a board ("CP210x",
    // "CH340", ...) and is empty for other ports.
    struct TPort {
        std::string Name;
        std::string Bridge;
        std::string Description;
        bool operator==(const TPort &) const = default;
    };

    TConnection Connection() const { return FConnection; }
    bool IsConnected() const { return FConnection == TConnection::Connected; }
    const std::string &Port() const { return FPort; }
    const std::string &BoardType() const { return FBoardType; }
    const std::string &BoardVersion() const { return FBoardVersion; }
    const std::string &Reason() const { return FReason; }
    const std::vector<TPort> &Ports() const { return FPorts; }

    // The port opened; the board is not known until it introduces itself.
    void SetConnected(const std::string &APort);
    // Opening APort failed; AReason says why, in the interface language.
    void SetFailed(const std::string &APort, const std::string &AReason);
    // An open connection ended without being asked to (the board was unplugged, writing failed).
    void SetLost();
    // The board introduced itself (its start-up banner).
    void SetBoard(const std::string &AType, const std::string &AVersion);
    // Answers whether the list differs from the one held.
    bool SetPorts(std::vector<TPort> APorts);
    void SetLastPort(const std::string &APort) { FLastPort = APort; }

    // The product name, with the board type and version or else the port while connected.
    std::string Title(const std::string &AProductName) const;
    // {"Code":"BoardState","State":...,"Port":...,"BoardType":...,"BoardVersion":...,
    //  "Reason":...,"LastPort":...,"Ports":[{"Name":...,"Bridge":...,"Description":...}]}
    TJsonData Message() const;

    static const char *StateName(TConnection AConnection);

private:
    TConnection FConnection = TConnection::NotConnected;
    std::string FPort;
    std::string FBoardType;
    std::string FBoardVersion;
    std::string FReason;
    std::string FLastPort;
    std::vector<TPort> FPorts;
};
