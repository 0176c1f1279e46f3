#pragma once

#include <QObject>
#include <string>

#include "core/JsonData.h"

class TBoardState;
class TClassStudent;

// What of a student's work goes to their class, for as long as they are in it: the board
// connected, whether a program runs, the error that stopped it, what the board prints, and the
// code the student works on, which the pages hand over in the shared text "class.code" with the
// message CodeChanged. Made when the student joins and dropped when they leave, so nothing is
// shared outside a class.
class TClassShare : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *CodeText = "class.code";

    TClassShare(TClassStudent &AStudent, const TBoardState &ABoard);
    ~TClassShare() override;

    void BoardStateChanged(const TBoardState &ABoard);

    // The code last shared, which starter code from the teacher must not replace unkept.
    const std::string &CodeName() const { return FCodeName; }
    const std::string &Code() const { return FCode; }

    Q_INVOKABLE void rp_BoardError(TJsonData &AJsonData);
    Q_INVOKABLE void rp_CodeChanged(TJsonData &AJsonData);

private:
    TClassStudent &FStudent;
    std::string FCodeName;
    std::string FCode;
};
