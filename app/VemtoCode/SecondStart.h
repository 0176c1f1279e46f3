#pragma once

#include <QObject>

#include "core/JsonData.h"

class QWidget;

// A second start of the program in the same session: the new process asks the running one to
// bring its main window to the front and ends at once, so a student who starts the program
// again sees it instead of nothing.
class TSecondStart : public QObject
{
    Q_OBJECT

public:
    // The hub message a second start sends to the running program.
    static constexpr const char *Message = R"({"Code":"SecondStart"})";

    // The running program's side: brings AMainWindow to the front on the message.
    explicit TSecondStart(QWidget &AMainWindow);
    ~TSecondStart() override;

    // The new process's side: asks the running program; false when it could not be reached.
    static bool AskTheRunningProgram();

    Q_INVOKABLE void rp_SecondStart(TJsonData &AJsonData);

private:
    QWidget &FMainWindow;
};
