#include "board/Serial.h"

#include "board/ComPort.h"
#include "board/SerialUnit.h"
#include "board/Transfer.h"
#include "core/Core.h"
#include "support/DebugTools.h"
#include "support/ZunaLibBase.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Closes the link while the application object, and everything the units use, still exists.
void CloseAtExit()
{
    TSerial::Obj().Close();
}

} // namespace

TSerial::TSerial() = default;

// Waits for every worker to leave; each ends within a write time-out once asked to stop.
TSerial::~TSerial()
{
    Close();
    FRetired.clear();
}

TSerial &TSerial::Obj()
{
    static TSerial *Instance = [] {
        if (QCoreApplication::instance())
            qAddPostRoutine(CloseAtExit);
        TCore::Obj().SetOnStopSerialLink([] { TSerial::Obj().Terminate(); });
        return new TSerial;
    }();
    return *Instance;
}

void TSerial::Connect(const std::string &AText)
{
    Close();
    do_Open(Trim(AText.find(' ') == std::string::npos ? AText : TextAfterFirst(AText, " ")));
}

void TSerial::Open()
{
    const std::string Name = FSerialUnit ? FSerialUnit->Port() : std::string();
    Close();
    do_Open(Name);
}

void TSerial::do_Open(const std::string &APort)
{
    auto Unit = std::make_unique<TSerialUnit>();
    Unit->SetShowTransferEcho(FShowTransferEcho);
    try {
        Unit->SetPort(APort);
        Unit->Open();
        FSerialUnit = std::move(Unit);
        FLastError.clear();
    } catch (const EComPort &E) {
        FLastError = E.what() + (E.Reason().empty() ? std::string() : ": " + E.Reason());
    } catch (const std::exception &E) {
        FLastError = E.what();
    }
    if (Unit) {
        DebugOutput("TSerial.do_Open - " + APort + ": " + FLastError);
        Unit->Close();
        do_Retire(std::move(Unit));
    }
}

void TSerial::Close()
{
    if (FSerialUnit) {
        FSerialUnit->Close();
        do_Retire(std::move(FSerialUnit));
    }
    do_FreeEndedUnits();
}

void TSerial::Terminate()
{
    if (!FSerialUnit || FSerialUnit->IsTerminated())
        return;
    try {
        FSerialUnit->Terminate();
    } catch (const std::exception &E) {
        DebugOutput("TSerial.Terminate - " + std::string(E.what()));
    }
    do_Retire(std::move(FSerialUnit));
}

// A closed unit's worker may still be finishing its pass, so the unit is kept until it has left.
void TSerial::do_Retire(std::unique_ptr<TSerialUnit> AUnit)
{
    FRetired.push_back(std::move(AUnit));
    do_FreeEndedUnits();
}

void TSerial::do_FreeEndedUnits()
{
    std::erase_if(FRetired, [](const std::unique_ptr<TSerialUnit> &AUnit) { return AUnit->WorkerEnded(); });
}

TSerialUnit &TSerial::do_Unit()
{
    if (!FSerialUnit) {
        FSerialUnit = std::make_unique<TSerialUnit>();
        FSerialUnit->SetShowTransferEcho(FShowTransferEcho);
    }
    return *FSerialUnit;
}

void TSerial::SetShowTransferEcho(bool AValue)
{
    FShowTransferEcho = AValue;
    if (FSerialUnit)
        FSerialUnit->SetShowTransferEcho(AValue);
}

std::string TSerial::Port()
{
    return FSerialUnit ? FSerialUnit->Port() : std::string();
}

void TSerial::SetPort(const std::string &AValue)
{
    do_Unit().SetPort(AValue);
}

std::vector<std::string> TSerial::PortList()
{
    return do_Unit().GetPortList();
}

std::string TSerial::GetText()
{
    return do_Unit().GetText();
}

bool TSerial::Connected()
{
    return FSerialUnit && FSerialUnit->Connected();
}

void TSerial::Stop()
{
    if (FSerialUnit)
        FSerialUnit->Stop();
}

void TSerial::Write(const std::string &AText)
{
    if (FSerialUnit)
        FSerialUnit->Write(AText);
}

void TSerial::WriteLn(const std::string &AText)
{
    if (FSerialUnit)
        FSerialUnit->WriteLn(AText);
}

void TSerial::RunCode(const std::string &AText, bool ANeedStop)
{
    if (FSerialUnit)
        FSerialUnit->RunCode(AText, ANeedStop);
}

void TSerial::SaveToFile(const std::string &AFilename, const std::string &AText, bool ANeedStop)
{
    if (FSerialUnit)
        FSerialUnit->SaveToFile(AFilename, AText, ANeedStop);
}

void TSerial::Transfer(const std::shared_ptr<TTransfer> &ATransfer, bool ANeedStop)
{
    if (FSerialUnit)
        FSerialUnit->Transfer(ATransfer, ANeedStop);
    else
        ATransfer->Fail("no board is connected");
}

void TSerial::UploadFile(const std::string &AFilename, bool ANeedStop)
{
    if (FSerialUnit)
        FSerialUnit->UploadFile(AFilename, ANeedStop);
}

void TSerial::UploadFile(const std::string &AFilename, const std::string &AAs, bool ANeedStop)
{
    if (FSerialUnit)
        FSerialUnit->UploadFile(AFilename, AAs, ANeedStop);
}
