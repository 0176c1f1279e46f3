/*
 * Holds the board connection state the student sees and turns it into a window title and a
 * "BoardState" message. SetConnected and SetFailed start over from a port, SetBoard fills in the
 * board after its banner, and SetLost acts only on an open connection.
 */
#include "core/BoardState.h"

void TBoardState::SetConnected(const std::string &APort)
{
    FConnection = TConnection::Connected;
    FPort = APort;
    // The board of a new connection is unknown until it introduces itself, so the previous board's
    // type and version are cleared.
    FBoardType.clear();
    FBoardVersion.clear();
    FReason.clear();
}

void TBoardState::SetFailed(const std::string &APort, const std::string &AReason)
{
    FConnection = TConnection::Failed;
    FPort = APort;
    FBoardType.clear();
    FBoardVersion.clear();
    FReason = AReason;
}

void TBoardState::SetLost()
{
    // Only an open connection can be lost; a failed or absent one keeps its state and reason. The
    // port stays for the message.
    if (FConnection != TConnection::Connected)
        return;
    FConnection = TConnection::Lost;
    FBoardType.clear();
    FBoardVersion.clear();
    FReason.clear();
}

void TBoardState::SetBoard(const std::string &AType, const std::string &AVersion)
{
    FBoardType = AType;
    FBoardVersion = AVersion;
}

bool TBoardState::SetPorts(std::vector<TPort> APorts)
{
    // An equal list, compared port by port on all three fields, answers false and is left as it
    // is.
    if (APorts == FPorts)
        return false;
    FPorts = std::move(APorts);
    return true;
}

std::string TBoardState::Title(const std::string &AProductName) const
{
    if (!IsConnected())
        return AProductName;
    if (!FBoardType.empty())
        return AProductName + " (" + FBoardType + " - " + FBoardVersion + ")";
    return AProductName + " (" + FPort + ")";
}

const char *TBoardState::StateName(TConnection AConnection)
{
    switch (AConnection) {
    case TConnection::Connected:
        return "connected";
    case TConnection::Failed:
        return "failed";
    case TConnection::Lost:
        return "lost";
    default:
        return "none";
    }
}

TJsonData TBoardState::Message() const
{
    TJsonData Data;
    Data.SetValues("Code", "BoardState");
    Data.SetValues("State", StateName(FConnection));
    Data.SetValues("Port", FPort);
    Data.SetValues("BoardType", FBoardType);
    Data.SetValues("BoardVersion", FBoardVersion);
    Data.SetValues("Reason", FReason);
    Data.SetValues("LastPort", FLastPort);
    std::string Ports = "[";
    for (const TPort &Port : FPorts) {
        TJsonData Row;
        Row.SetValues("Name", Port.Name);
        Row.SetValues("Bridge", Port.Bridge);
        Row.SetValues("Description", Port.Description);
        // A comma goes before every row but the first: once a row is added, the text is longer
        // than the opening "[".
        Ports += (Ports.size() > 1 ? "," : "") + Row.Text();
    }
    Data.SetJsonData("Ports", Ports + "]");
    return Data;
}
