/*
 * Keeps a process-wide registry of in-program ports in a function-local static vector. When the
 * link makes a port, the registry is searched by exact name, and any other name becomes a serial
 * port.
 */
#include "board/NamedPorts.h"

#include "board/ComPort.h"

#include <algorithm>

namespace {

std::vector<TNamedPort> &Registered()
{
    static std::vector<TNamedPort> Ports;
    return Ports;
}

} // namespace

void RegisterNamedPort(TNamedPort APort)
{
    std::erase_if(Registered(), [&](const TNamedPort &AOther) { return AOther.Name == APort.Name; });
    Registered().push_back(std::move(APort));
}

// The returned pointer points into the vector, so a later registration can invalidate it.
const TNamedPort *FindNamedPort(const std::string &AName)
{
    const auto Found = std::find_if(Registered().begin(), Registered().end(),
                                    [&](const TNamedPort &APort) { return APort.Name == AName; });
    return Found == Registered().end() ? nullptr : &*Found;
}

const std::vector<TNamedPort> &NamedPorts()
{
    return Registered();
}

std::unique_ptr<TBoardPort> MakeBoardPort(const std::string &AName)
{
    std::unique_ptr<TBoardPort> Port;
    if (const TNamedPort *Named = FindNamedPort(AName))
        Port = Named->Make();
    else
        Port = std::make_unique<TComPort>();
    Port->SetPort(AName);
    return Port;
}
