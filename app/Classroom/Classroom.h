#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "classroom/ClassLimits.h"
#include "core/BoardState.h"
#include "core/JsonData.h"

class QMessageBox;
class QWidget;
class TClassBanner;
class TClassJoinDialog;
class TClassShare;
class TClassStudent;
class TClassTeacher;
class TfmClassroom;
class TUserState;

// The main window's class on the school network, in one of two roles. A teacher starts (or
// resumes) a class, which opens its window of student tiles. A student joins with the class code
// and their name; while they are in the class the banner says what is shared, the teacher's
// messages show there, and starter code from the teacher opens in the code editor once the
// student says so, their own code kept in a file first. The hub's ClassStart, ClassResume,
// ClassJoin and ClassLeave (from the terminal's /class or from pages) start each step; what is
// missing is asked for.
class TClassroom : public QObject
{
    Q_OBJECT
public:
    // A line for the terminal, and a message for the shown page.
    using TTell = std::function<void(const std::string &)>;
    using TTellPage = std::function<void(const TJsonData &)>;

    TClassroom(QWidget &AWindow, TUserState &AUserState, TClassBanner &ABanner, TTell ATell, TTellPage ATellPage);
    ~TClassroom() override;

    TClassTeacher *Teacher() const { return FTeacher.get(); }
    TfmClassroom *ClassWindow() const { return FClassWindow; }
    TClassStudent *Student() const { return FStudent.get(); }
    TClassShare *Share() const { return FShare.get(); }
    TClassJoinDialog *JoinDialog() const { return FJoinDialog; }
    QMessageBox *StarterQuestion() const { return FStarterQuestion; }

    void BoardStateChanged(const TBoardState &ABoard);
    // The UDP port a class started here answers students looking for it on; 0 takes any free
    // port (tests, which must not meet each other).
    void SetDiscoveryPort(quint16 APort) { FDiscoveryPort = APort; }

    // The teacher's side. False, with the reason told, when the class cannot open.
    bool StartClass(const std::string &AName);
    bool ResumeClass(const std::string &AFile);
    // Ends the class; it is saved first among the saved classes, so that it can be resumed.
    void EndClass();

    // The student's side: joins by the code alone, or at the teacher's address when one is given.
    void Join(const std::string &ACode, const std::string &AName, const std::string &AAddress);
    void Leave();
    // The teacher's starter code in the code editor, the student's own code kept first; answers
    // the file it was kept in ("" when there was none to keep).
    std::string OpenStarter(const std::string &AName, const std::string &AText);

    // Where students' own code is kept before starter code replaces it in the editor.
    static std::string BackupFolder();

    // At the window's close: the class ends, or the student leaves, without asking.
    void Shutdown();

    Q_INVOKABLE void rp_ClassStart(TJsonData &AJsonData);
    Q_INVOKABLE void rp_ClassResume(TJsonData &AJsonData);
    Q_INVOKABLE void rp_ClassJoin(TJsonData &AJsonData);
    Q_INVOKABLE void rp_ClassLeave(TJsonData &AJsonData);

private:
    bool do_CanTakeRole();
    bool do_Opened(bool AOpened);
    void do_AskJoin(const std::string &ACode, const std::string &AProblem);
    void do_StudentStateChanged();
    void do_StudentRefused(const std::string &AReason);
    void do_StarterArrived(const std::string &AName, const std::string &AText);
    void do_DropStudent();

    QWidget &FWindow;
    TUserState &FUserState;
    TClassBanner &FBanner;
    TTell FTell;
    TTellPage FTellPage;
    TBoardState FBoard;
    std::unique_ptr<TClassTeacher> FTeacher;
    TfmClassroom *FClassWindow = nullptr;
    std::unique_ptr<TClassStudent> FStudent;
    std::unique_ptr<TClassShare> FShare;
    TClassJoinDialog *FJoinDialog = nullptr;
    QMessageBox *FStarterQuestion = nullptr;
    // The name and address typed at the last join, offered again when the class is not found.
    std::string FLastName;
    std::string FLastAddress;
    quint16 FDiscoveryPort;
};
