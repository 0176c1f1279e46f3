#include "virtualboard/VirtualPort.h"

#include "board/NamedPorts.h"
#include "board/PortFailure.h"
#include "core/MultiLanguage.h"
#include "support/DebugTools.h"
#include "virtualboard/VirtualBoard.h"

#include <QObject>

#include <cerrno>
#include <utility>
#include <vector>

TVirtualPort::~TVirtualPort()
{
    Close();
}

// The board prints into the port's reception as a device does; the bytes it is told were taken
// let it print more, as a UART's buffer that empties. Its output comes in pieces that may cut a
// character: the first bytes of one wait for its rest in the next piece.
void TVirtualPort::Open()
{
    if (Connected())
        return;
    const std::shared_ptr<TReception> Session = do_BeginSession();
    auto CutCharacter = std::make_shared<std::string>();
    try {
        TVirtualBoard::Obj().Open(
            [this, Session, CutCharacter](const std::string &ABytes) {
                std::string Bytes = std::exchange(*CutCharacter, std::string()) + ABytes;
                *CutCharacter = Bytes.substr(WholeCharactersLength(Bytes));
                Bytes.resize(Bytes.size() - CutCharacter->size());
                // Dropped bytes are taken at once; the others once the link reads them.
                if (const auto Nuls = std::erase(Bytes, '\0'))
                    TVirtualBoard::Obj().Taken(static_cast<int>(Nuls));
                do_Received(Session, Bytes);
            },
            [this, Session](const std::string &AReason) {
                DebugOutput("TVirtualPort - the virtual board failed: " + AReason);
                do_Failed(Session, EIO);
            });
    } catch (...) {
        do_EndSession();
        throw;
    }
    do_Opened();
}

void TVirtualPort::Close()
{
    if (!Connected())
        return;
    do_EndSession();
    TVirtualBoard::Obj().Close();
    do_Closed();
}

void TVirtualPort::WriteStr(const std::string &AStr)
{
    if (!Connected())
        throw EComPort(24);
    TVirtualBoard::Obj().Write(AStr);
}

bool TVirtualPort::HardReset()
{
    TVirtualBoard::Obj().Restart(true);
    return true;
}

void TVirtualPort::do_Taken(std::size_t ACount)
{
    TVirtualBoard::Obj().Taken(static_cast<int>(ACount));
}

void TVirtualPort::Register()
{
    RegisterNamedPort({TVirtualBoard::PortName, [] { return GetLanguageString("VirtualBoard"); },
                       [] { return std::make_unique<TVirtualPort>(); }, &TVirtualPort::FailureText});
}

// The link's text for the failure is English meant for the debug output; a text not known here
// comes from the board's page, whose MicroPython stopped. The virtual board has no cable to
// check: what stopped it is all there is to say.
std::string TVirtualPort::FailureText(const std::string &ALastError)
{
    const struct {
        std::vector<const char *> Parts;
        const char *Key;
    } Reasons[] = {
        {{PortNoAnswer}, "VirtualNoAnswer"},
        {{"is in use"}, "VirtualInUse"},
        {{"runs only in the desktop program", "files are missing", "no free local port"}, "VirtualNotReady"},
    };
    std::string Reason;
    for (const auto &Known : Reasons)
        for (const char *Part : Known.Parts)
            if (Reason.empty() && ALastError.find(Part) != std::string::npos)
                Reason = GetLanguageString(Known.Key);
    if (Reason.empty()) {
        DebugOutput("PortFailureText - the virtual board stopped: " + ALastError);
        Reason = GetLanguageString("VirtualStopped");
    }
    return FillPlaces(GetLanguageString("VirtualBoardFailed"), {Reason});
}
