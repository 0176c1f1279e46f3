#include "board/SerialUnit.h"

#include "board/BoardCode.h"
#include "board/ComPort.h"
#include "board/SerialLineParser.h"
#include "board/SerialLock.h"
#include "core/Core.h"
#include "core/Disk.h"
#include "core/Globals.h"
#include "support/DebugTools.h"
#include "support/SimpleThread.h"
#include "support/ZunaLibBase.h"

#include <algorithm>

TSerialUnit::TSerialUnit()
    : FComPort(std::make_unique<TComPort>()),
      FSerialLineParser(std::make_unique<TSerialLineParser>()),
      FSerialLock(std::make_unique<TSerialLock>(InputLockTimeout))
{
    FComPort->OnAfterOpen = [this](TComPort *) { on_FComPort_AfterOpen(); };
    FComPort->OnRxChar = [this](TComPort *, int ACount) { on_FComPort_RxChar(ACount); };
    FComPort->OnAfterClose = [](TComPort *) {};
    FComPort->OnError = [](TComPort *, int) {};
    // The worker broadcasts on the hub, which must first come to life here on the GUI thread.
    TCore::Obj();
    FSimpleThread = std::make_unique<TSimpleThread>(
        "TSerial", TSimpleThreadEvent(this, &TSerialUnit::on_FSimpleThread_Execute));
}

// The worker must have left before the parts it uses go; its pass ends within a write time-out.
TSerialUnit::~TSerialUnit()
{
    FIsTerminated = true;
    FSimpleThread.reset();
    do_DetachAndClose();
}

void TSerialUnit::Open()
{
    std::lock_guard Lock(FCS);
    FSendBuffer.clear();
    FComPort->Open();
    FSerialLineParser->Clear();
}

void TSerialUnit::Close()
{
    FIsTerminated = true;
    {
        std::lock_guard Lock(FCS);
        do_DetachAndClose();
        FSendBuffer.clear();
    }
    FSimpleThread->Terminate();
}

void TSerialUnit::Terminate()
{
    FIsTerminated = true;
    std::lock_guard Lock(FCS);
    do_DetachAndClose();
    FSendBuffer.clear();
    FSimpleThread->TerminateNow();
}

void TSerialUnit::do_DetachAndClose()
{
    FComPort->OnAfterOpen = nullptr;
    FComPort->OnRxChar = nullptr;
    FComPort->OnAfterClose = nullptr;
    FComPort->OnError = nullptr;
    try {
        FComPort->Close();
    } catch (const std::exception &) {
        // A port that fails to close is closed for the link all the same.
    }
}

void TSerialUnit::Stop()
{
    std::lock_guard Lock(FCS);
    FSendBuffer.clear();
    FSendBuffer.push_back(TBoardCode::CtrlC);
}

void TSerialUnit::Write(const std::string &AText)
{
    std::lock_guard Lock(FCS);
    if (FComPort->Connected())
        FSendBuffer.push_back(AText);
}

void TSerialUnit::WriteLn(const std::string &AText)
{
    std::lock_guard Lock(FCS);
    if (!FComPort->Connected())
        return;
    const TBoardRequest Request = TBoardCode::WriteLn(AText);
    do_Queue(Request.Entries, Request.NeedStop);
}

void TSerialUnit::RunCode(const std::string &AText, bool ANeedStop)
{
    std::lock_guard Lock(FCS);
    if (FComPort->Connected())
        do_Queue(TBoardCode::RunCode(AText), ANeedStop);
}

void TSerialUnit::SaveToFile(const std::string &AFilename, const std::string &AText, bool ANeedStop)
{
    std::lock_guard Lock(FCS);
    if (FComPort->Connected())
        do_Queue(TBoardCode::SaveToFile(AFilename, AText), ANeedStop);
}

void TSerialUnit::UploadFile(const std::string &AFilename, bool ANeedStop)
{
    UploadFile(AFilename, AFilename, ANeedStop);
}

// The file may come over the network, so it is read before the lock is taken.
void TSerialUnit::UploadFile(const std::string &AFilename, const std::string &AAs, bool ANeedStop)
{
    if (!FComPort->Connected())
        return;
    const std::string Text = ReadContentAnsi(GetPythonLibPath() + AFilename);
    if (!Trim(Text).empty())
        SaveToFile(AAs, Text, ANeedStop);
}

void TSerialUnit::do_Queue(const std::vector<std::string> &AEntries, bool ANeedStop)
{
    if (ANeedStop) {
        FSendBuffer.clear();
        FSendBuffer.push_back(TBoardCode::CtrlC);
    }
    FSendBuffer.insert(FSendBuffer.end(), AEntries.begin(), AEntries.end());
}

std::string TSerialUnit::GetText()
{
    return FSerialLineParser->GetText();
}

const std::vector<std::string> &TSerialUnit::GetPortList()
{
    std::lock_guard Lock(FCS);
    std::vector<std::string> Names;
    EnumerateSerialPorts(Names);
    FPortList.clear();
    for (const std::string &Name : Names) {
        const std::string Entry = Trim(Name.substr(0, Name.find('\0')));
        if (!Entry.empty())
            FPortList.push_back(Entry);
    }
    return FPortList;
}

bool TSerialUnit::Connected()
{
    std::lock_guard Lock(FCS);
    return FComPort->Connected();
}

std::string TSerialUnit::Port()
{
    std::lock_guard Lock(FCS);
    return FComPort->Port();
}

void TSerialUnit::SetPort(const std::string &AValue)
{
    std::lock_guard Lock(FCS);
    if (FComPort->Port() == AValue)
        return;
    const bool WasOpen = FComPort->Connected();
    FComPort->Close();
    FComPort->SetPort(AValue);
    if (WasOpen)
        FComPort->Open();
}

std::vector<std::string> TSerialUnit::SendBuffer()
{
    std::lock_guard Lock(FCS);
    return {FSendBuffer.begin(), FSendBuffer.end()};
}

bool TSerialUnit::SendBufferEmpty()
{
    std::lock_guard Lock(FCS);
    return FSendBuffer.empty();
}

void TSerialUnit::on_FSimpleThread_Execute(TSimpleThread *ASender)
{
    while (!ASender->Terminated()) {
        try {
            do_Send();
        } catch (const std::exception &E) {
            DebugOutput("TSerialUnit.on_FSimpleThread_Execute - " + std::string(E.what()));
            {
                std::lock_guard Lock(FCS);
                FSendBuffer.clear();
            }
            TCore::Obj().View().sp_PortClosed();
        }
        ASender->Sleep(SendInterval);
    }
    FIsTerminated = true;
    FWorkerEnded = true;
}

// One entry per pass, and none while the board has not yet taken the previous one.
void TSerialUnit::do_Send()
{
    std::lock_guard Lock(FCS);
    if (!FComPort->Connected() || FSendBuffer.empty() || FSerialLock->IsLocked())
        return;
    FComPort->WriteStr(FSendBuffer.front());
    FSendBuffer.pop_front();
    FSerialLock->Lock();
}

void TSerialUnit::on_FComPort_AfterOpen()
{
    TCore::Obj().View().sp_PortOpened();
}

void TSerialUnit::on_FComPort_RxChar(int ACount)
{
    std::string Text;
    FComPort->ReadStr(Text, ACount);
    if (Text.empty())
        return;
    FSerialLock->Input(Text);
    Text.erase(std::remove(Text.begin(), Text.end(), '\n'), Text.end());
    FSerialLineParser->Execute(Text);
}
