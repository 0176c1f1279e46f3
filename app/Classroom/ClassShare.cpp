/*
 * Forwards a student's activity to a TClassStudent while a class lasts: serial output and run
 * start, end and failure through signal connections, board state through BoardStateChanged, and
 * errors and code through the rp_ handlers. It adds itself to the core view on construction and
 * removes itself on destruction, so those handlers reach it only during its life. It remembers the
 * last code the student object accepted.
 */
#include "app/Classroom/ClassShare.h"

#include "board/Serial.h"
#include "classroom/ClassStudent.h"
#include "core/BoardState.h"
#include "core/Core.h"
#include "support/NamedShareMemory.h"
#include "virtualboard/VirtualBoard.h"

TClassShare::TClassShare(TClassStudent &AStudent, const TBoardState &ABoard) : FStudent(AStudent)
{
    setObjectName("ClassShare");
    TSerial &Link = TSerial::Obj();
    connect(&Link, &TSerial::Output, this, [this](const std::string &AText) { FStudent.ShareOutput(AText); });
    connect(&Link, &TSerial::RunStarted, this, [this] {
        // A new run clears the previous error before reporting that a program runs.
        FStudent.ClearError();
        FStudent.ShareRunning(true);
    });
    connect(&Link, &TSerial::RunEnded, this, [this] { FStudent.ShareRunning(false); });
    connect(&Link, &TSerial::RunFailed, this, [this] { FStudent.ShareRunning(false); });
    // The current board is sent at once, so the class sees it from the join on.
    BoardStateChanged(ABoard);
    TCore::Obj().View().Add(this);
}

TClassShare::~TClassShare()
{
    TCore::Obj().View().Remove(this);
}

void TClassShare::BoardStateChanged(const TBoardState &ABoard)
{
    FStudent.ShareBoard(ABoard.IsConnected(), ABoard.BoardType(), ABoard.BoardVersion(), ABoard.Port(),
                        TVirtualBoard::IsVirtualPort(ABoard.Port()));
}

void TClassShare::rp_BoardError(TJsonData &AJsonData)
{
    int Line = 0;
    // If reading Line throws, the error is shared without a line, as 0.
    try {
        Line = AJsonData.Integers("Line");
    } catch (const std::exception &) {
        Line = 0;
    }
    FStudent.ShareError(AJsonData.Values("Error"), AJsonData.Values("Message"), Line);
    // An error also ends the run, since RunEnded may not follow it.
    FStudent.ShareRunning(false);
}

void TClassShare::rp_CodeChanged(TJsonData &AJsonData)
{
    std::string Name = AJsonData.Values("Name");
    std::string Code = TNamedShareMemory::Read(CodeText);
    // CodeName and Code change only when ShareCode accepts, so they always hold the last code
    // actually shared.
    if (FStudent.ShareCode(Name, Code)) {
        FCodeName = std::move(Name);
        FCode = std::move(Code);
    }
}
