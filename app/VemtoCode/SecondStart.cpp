/*
 * Serves both sides of a second start: the running program registers with the core's view so the
 * SecondStart message raises its window, while a new process only sends that message to the
 * running program's server.
 */
#include "SecondStart.h"

#include <QWidget>

#include "core/Core.h"
#include "core/JavaScript.h"
#include "support/DebugTools.h"

TSecondStart::TSecondStart(QWidget &AMainWindow) : FMainWindow(AMainWindow)
{
    // Registration lasts as long as this object, so the message is heard only while it lives.
    TCore::Obj().View().Add(this);
}

TSecondStart::~TSecondStart()
{
    TCore::Obj().View().Remove(this);
}

bool TSecondStart::AskTheRunningProgram()
{
    return TJavaScript::SendToServer(TJavaScript::ServerName(), Message);
}

void TSecondStart::rp_SecondStart(TJsonData &)
{
    DebugOutput("TSecondStart.rp_SecondStart - the program was started again; its window comes to the front");
    if (FMainWindow.isMinimized())
        FMainWindow.showNormal();
    FMainWindow.show();
    FMainWindow.raise();
    FMainWindow.activateWindow();
}
