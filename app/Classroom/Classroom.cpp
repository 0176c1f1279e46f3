/*
 * Keeps at most one role at a time, checked by do_CanTakeRole: a TClassTeacher with its
 * TfmClassroom window, or a TClassStudent with its TClassShare. On the teacher's side StartClass
 * and ResumeClass end in do_Opened, which opens the window or reports why it could not, and
 * EndClass saves, closes and tears down. On the student's side Join makes the student, wires its
 * signals to the banner, terminal and page, then makes the share; a refusal goes to
 * do_StudentRefused, which drops the student and may ask again through do_AskJoin. A student is
 * disconnected and deleted later, because drops happen inside its own signal handlers.
 */
#include "app/Classroom/Classroom.h"

#include <QDateTime>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <utility>

#include "app/Classroom/ClassBanner.h"
#include "app/Classroom/ClassJoinDialog.h"
#include "app/Classroom/ClassShare.h"
#include "app/Classroom/fmClassroom.h"
#include "app/MainWindow/UserState.h"
#include "classroom/ClassCode.h"
#include "classroom/ClassStudent.h"
#include "classroom/ClassTeacher.h"
#include "core/Core.h"
#include "core/Disk.h"
#include "core/Globals.h"
#include "core/MultiLanguage.h"
#include "support/DebugTools.h"
#include "support/NamedShareMemory.h"

namespace {

// Looks up the key's text and fills its places with AValues.
std::string Said(const char *AKey, std::initializer_list<std::string> AValues = {})
{
    return FillPlaces(GetLanguageString(AKey), AValues);
}

} // namespace

TClassroom::TClassroom(QWidget &AWindow, TUserState &AUserState, TClassBanner &ABanner, TTell ATell,
                       TTellPage ATellPage)
    : FWindow(AWindow), FUserState(AUserState), FBanner(ABanner), FTell(std::move(ATell)),
      FTellPage(std::move(ATellPage)), FDiscoveryPort(TClassLimits::DiscoveryPort)
{
    setObjectName("Classroom");
    connect(&FBanner, &TClassBanner::LeaveClicked, this, &TClassroom::Leave);
    TCore::Obj().View().Add(this);
}

TClassroom::~TClassroom()
{
    TCore::Obj().View().Remove(this);
    // The class window is owned here through a raw pointer; EndClass hands it to deleteLater and
    // nulls it, so this only deletes a window still open at destruction.
    delete FClassWindow;
}

std::string TClassroom::BackupFolder()
{
    // The folder is created on each call, so a backup can always be written into it.
    const std::string Folder = GetSettingsFolder() + "Classroom/Backup/";
    ForceDirectories(Folder);
    return Folder;
}

void TClassroom::BoardStateChanged(const TBoardState &ABoard)
{
    // The board is kept even with no share, so a later join's TClassShare starts from the current
    // board.
    FBoard = ABoard;
    if (FShare)
        FShare->BoardStateChanged(FBoard);
}

// One computer is a teacher or a student at a time, in one class.
bool TClassroom::do_CanTakeRole()
{
    if (FTeacher) {
        FTell(Said("ClassAlreadyTeacher", {FTeacher->ClassName()}));
        // While FTeacher is set, do_Opened has made the class window, so it can be brought forward
        // here.
        FClassWindow->show();
        FClassWindow->raise();
        return false;
    }
    if (FStudent) {
        // A student still searching has no class name yet, so the code names the class instead.
        FTell(Said("ClassAlreadyStudent", {FStudent->ClassName().empty() ? FStudent->Code() : FStudent->ClassName()}));
        return false;
    }
    return true;
}

bool TClassroom::StartClass(const std::string &AName)
{
    if (!do_CanTakeRole())
        return false;
    FTeacher = std::make_unique<TClassTeacher>();
    // A failed open goes through do_Opened, which tells the reason and drops the teacher.
    return do_Opened(FTeacher->Open(AName, {}, 0, FDiscoveryPort));
}

bool TClassroom::ResumeClass(const std::string &AFile)
{
    if (!do_CanTakeRole())
        return false;
    FTeacher = std::make_unique<TClassTeacher>();
    // Only a BadFile error is reported as an unreadable file here; any other failure reaches
    // do_Opened with IsOpen false and is told there.
    if (!FTeacher->Resume(AFile, 0, FDiscoveryPort) && FTeacher->Error() == "BadFile") {
        FTeacher.reset();
        FTell(Said("ClassResumeFailed", {AFile}));
        // The Problem tone with AInClass false makes the banner's button only dismiss it.
        FBanner.ShowState(Said("ClassResumeFailed", {AFile}), TClassBanner::TTone::Problem, false);
        return false;
    }
    return do_Opened(FTeacher->IsOpen());
}

bool TClassroom::do_Opened(bool AOpened)
{
    if (!AOpened) {
        // The error is read before the teacher is reset, since the reset destroys it.
        const std::string Error = FTeacher->Error();
        // PortBusy names the discovery port and BadName asks for another class name; any other
        // error, including none, is told as no network.
        const std::string Why = Error == "PortBusy"  ? Said("ClassPortBusy", {std::to_string(FDiscoveryPort)})
                                : Error == "BadName" ? Said("ClassBadClassName")
                                                     : Said("ClassNoNetwork");
        FTeacher.reset();
        FTell(Said("ClassOpenFailed", {Why}));
        FBanner.ShowState(Said("ClassOpenFailed", {Why}), TClassBanner::TTone::Problem, false);
        return false;
    }
    FClassWindow = new TfmClassroom(*FTeacher);
    // Queued, so EndClass runs after the window's Ended emission returns, since EndClass calls End
    // on the window and schedules its deletion.
    connect(FClassWindow, &TfmClassroom::Ended, this, &TClassroom::EndClass, Qt::QueuedConnection);
    FClassWindow->show();
    FTell(Said("ClassTitle", {FTeacher->ClassName()}) + ": " + Said("ClassCodeLabel") + " "
          + TClassCode::Shown(FTeacher->Code()));
    return true;
}

void TClassroom::EndClass()
{
    if (!FTeacher)
        return;
    const std::string File = TfmClassroom::SavedClassFile(FTeacher->ClassName());
    // The class is closed even when saving fails; the result only chooses the message below.
    const bool Saved = FTeacher->Save(File);
    FTeacher->Close();
    if (FClassWindow) {
        // The window's own end would end the next class as well.
        FClassWindow->disconnect(this);
        FClassWindow->End();
        FClassWindow->deleteLater();
        FClassWindow = nullptr;
    }
    FTeacher.reset();
    FTell(Said("ClassEnded") + " " + Said(Saved ? "ClassSaved" : "ClassSaveFailed", {File}));
}

void TClassroom::Join(const std::string &ACode, const std::string &AName, const std::string &AAddress)
{
    if (!do_CanTakeRole())
        return;
    // The address is remembered before joining, so a refusal can offer it again in the dialog.
    FLastAddress = AAddress;
    FStudent = std::make_unique<TClassStudent>();
    // A stored student id is reused; without one the student keeps the id TClassStudent gives it.
    if (!FUserState.StudentId().empty())
        FStudent->SetId(FUserState.StudentId());
    connect(FStudent.get(), &TClassStudent::StateChanged, this, &TClassroom::do_StudentStateChanged);
    connect(FStudent.get(), &TClassStudent::Joined, this, [this] {
        // On joining, the name and id are stored in the user state and the page is told with the
        // code ClassJoined.
        FUserState.SetStudent(FStudent->Name(), FStudent->Id());
        TJsonData Joined;
        Joined.SetValues("Code", "ClassJoined");
        FTellPage(Joined);
    });
    connect(FStudent.get(), &TClassStudent::MessageArrived, this, [this](const QString &AText) {
        FBanner.ShowMessage(AText.toStdString());
        FTell(Said("ClassMessageFrom", {AText.toStdString()}));
    });
    connect(FStudent.get(), &TClassStudent::StarterArrived, this, [this](const QString &AName, const QString &AText) {
        do_StarterArrived(AName.toStdString(), AText.toStdString());
    });
    connect(FStudent.get(), &TClassStudent::Refused, this,
            [this](const QString &AReason) { do_StudentRefused(AReason.toStdString()); });
    // FLastName is set before the join, because a refusal inside Join may open the dialog that
    // reads it.
    FLastName = AName;
    // With no address the class is looked for by its code alone.
    if (AAddress.empty())
        FStudent->Join(ACode, AName);
    else
        FStudent->JoinAt(ACode, AName, AAddress);
    // What is shared is taken from the join on (a join refused at once leaves no student).
    if (FStudent)
        FShare = std::make_unique<TClassShare>(*FStudent, FBoard);
}

void TClassroom::do_StudentStateChanged()
{
    if (!FStudent)
        return;
    const std::string Class =
        FStudent->ClassName().empty() ? TClassCode::Shown(FStudent->Code()) : FStudent->ClassName();
    switch (FStudent->State()) {
    case TClassStudent::TState::Searching:
        FBanner.ShowState(Said("ClassSearching", {TClassCode::Shown(FStudent->Code())}), TClassBanner::TTone::Busy,
                          true);
        break;
    case TClassStudent::TState::Connecting:
        FBanner.ShowState(Said("ClassConnecting"), TClassBanner::TTone::Busy, true);
        break;
    case TClassStudent::TState::Joined:
        FBanner.ShowState(Said("ClassJoined", {Class}), TClassBanner::TTone::Joined, true);
        FTell(Said("ClassJoined", {Class}));
        break;
    case TClassStudent::TState::Reconnecting:
        FBanner.ShowState(Said("ClassReconnecting", {Class}), TClassBanner::TTone::Busy, true);
        break;
    // Idle and Refused leave the banner as it is; a refusal is shown by do_StudentRefused.
    case TClassStudent::TState::Idle:
    case TClassStudent::TState::Refused:
        break;
    }
}

void TClassroom::do_StudentRefused(const std::string &AReason)
{
    if (!FStudent)
        return;
    const std::string Code = TClassCode::Shown(FStudent->Code());
    // The text is looked up as "ClassRefused_" plus the reason; a reason with no text falls back
    // to ClassRefused_Other with the raw reason, and a known text is filled with the last address
    // for NotLocal, or with the shown code otherwise.
    const std::string Key = "ClassRefused_" + AReason;
    std::string Text = GetLanguageString(Key);
    Text = Text.empty() ? Said("ClassRefused_Other", {AReason})
                        : FillPlaces(Text, {AReason == "NotLocal" ? FLastAddress : Code});
    FBanner.ShowState(Text, TClassBanner::TTone::Problem, false);
    FTell(Text);
    const std::string Name = FStudent->Name();
    // The student is dropped before asking again, so do_CanTakeRole in the next Join finds no
    // student.
    do_DropStudent();
    // Where the class is not found by itself, the student is asked for the teacher's address.
    if (AReason == "NoAnswer" || AReason == "TwoTeachers" || AReason == "NotLocal" || AReason == "NoConnection"
        || AReason == "BadAddress")
        do_AskJoin(Code, Text);
}

void TClassroom::do_DropStudent()
{
    // The share goes first, since it holds a reference to the student.
    FShare.reset();
    if (FStudent) {
        FStudent->disconnect(this);
        // release hands ownership over to deleteLater, so the student is not destroyed while the
        // signal that led here is still running.
        FStudent.release()->deleteLater();
    }
}

void TClassroom::Leave()
{
    if (!FStudent)
        return;
    FStudent->Leave();
    do_DropStudent();
    FBanner.ShowState(Said("ClassLeft"), TClassBanner::TTone::Busy, false);
    FTell(Said("ClassLeft"));
}

void TClassroom::do_StarterArrived(const std::string &AName, const std::string &AText)
{
    // Deleting an earlier question fires its destroyed handler, which nulls FStarterQuestion
    // before the new box is assigned.
    delete FStarterQuestion;
    // Keeps is true only when the student has shared code, which OpenStarter would then back up;
    // the question then names the backup folder.
    const bool Keeps = FShare && !FShare->Code().empty();
    const std::string Ask =
        Keeps ? Said("ClassStarterAsk", {AName, BackupFolder()}) : Said("ClassStarterAskNoCode", {AName});
    FStarterQuestion = new QMessageBox(QMessageBox::Question, QString::fromStdString(GetProductName()),
                                       QString::fromStdString(Ask), QMessageBox::NoButton, &FWindow);
    FStarterQuestion->setObjectName("StarterQuestion");
    FStarterQuestion->setTextFormat(Qt::PlainText);
    QPushButton *Open = FStarterQuestion->addButton(QString::fromStdString(GetLanguageString("ClassStarterOpen")),
                                                    QMessageBox::AcceptRole);
    FStarterQuestion->addButton(QString::fromStdString(GetLanguageString("ClassStarterLater")),
                                QMessageBox::RejectRole);
    // Only the Open button acts; the Later button just closes the box.
    connect(Open, &QPushButton::clicked, this, [this, AName, AText] { OpenStarter(AName, AText); });
    // With delete-on-close and the destroyed handler, FStarterQuestion becomes null once the box
    // closes itself.
    FStarterQuestion->setAttribute(Qt::WA_DeleteOnClose);
    connect(FStarterQuestion, &QObject::destroyed, this, [this](QObject *AGone) {
        if (FStarterQuestion == AGone)
            FStarterQuestion = nullptr;
    });
    FStarterQuestion->show();
    FTell(Keeps ? Said("ClassStarterAsk", {AName, BackupFolder()}) : Said("ClassStarterAskNoCode", {AName}));
}

std::string TClassroom::OpenStarter(const std::string &AName, const std::string &AText)
{
    std::string Kept;
    if (FShare && !FShare->Code().empty()) {
        // The backup is named from the current time down to milliseconds with ".py", so backups
        // differ unless made in the same millisecond.
        Kept = BackupFolder() + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss-zzz").toStdString() + ".py";
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves no partial backup.
        QSaveFile File(QString::fromStdString(Kept));
        const std::string &Code = FShare->Code();
        if (!File.open(QIODevice::WriteOnly)
            || File.write(Code.data(), static_cast<qint64>(Code.size())) != static_cast<qint64>(Code.size())
            || !File.commit()) {
            // Nothing is replaced unless the student's own code is safe.
            DebugOutput("TClassroom.OpenStarter - cannot keep the student's code in " + Kept);
            FTell(Said("ClassSaveFailed", {Kept}));
            return {};
        }
    }
    // The editor receives the file name and text through shared memory before it is shown.
    TNamedShareMemory::Write("editor.filename", AName);
    TNamedShareMemory::Write("editor.text", AText);
    TCore::Obj().View().sp_ShowEditor();
    FTell(Said("ClassStarterOpened", {AName}));
    return Kept;
}

void TClassroom::do_AskJoin(const std::string &ACode, const std::string &AProblem)
{
    // Only one join dialog exists at a time; a further request raises the one already open.
    if (FJoinDialog) {
        FJoinDialog->raise();
        return;
    }
    FJoinDialog =
        new TClassJoinDialog(ACode, FLastName.empty() ? FUserState.StudentName() : FLastName, FLastAddress, &FWindow);
    FJoinDialog->setAttribute(Qt::WA_DeleteOnClose);
    if (!AProblem.empty())
        FJoinDialog->ShowProblem(AProblem);
    connect(FJoinDialog, &QDialog::accepted, this, [this] {
        // The dialog goes once answered; a join refused at once asks with a new one.
        const TClassJoinDialog *Answered = std::exchange(FJoinDialog, nullptr);
        Join(Answered->Code(), Answered->Name(), Answered->Address());
    });
    // The dialog is captured by value, so an old dialog's destruction cannot null a newer one.
    connect(FJoinDialog, &QObject::destroyed, this, [this, Dialog = FJoinDialog] {
        if (FJoinDialog == Dialog)
            FJoinDialog = nullptr;
    });
    // open shows the dialog window-modal and returns at once; the answer arrives through accepted.
    FJoinDialog->open();
}

void TClassroom::Shutdown()
{
    // The class is ended and saved, or the student leaves, with no question asked.
    if (FTeacher)
        EndClass();
    if (FStudent) {
        FStudent->Leave();
        do_DropStudent();
    }
}

void TClassroom::rp_ClassStart(TJsonData &AJsonData)
{
    std::string Name = AJsonData.Values("Name");
    if (Name.empty()) {
        bool Given = false;
        // Without a name in the message the teacher is asked; a cancel or a blank name starts
        // nothing.
        Name = QInputDialog::getText(&FWindow, QString::fromStdString(GetLanguageString("ClassStartTitle")),
                                     QString::fromStdString(GetLanguageString("ClassStartAsk")), QLineEdit::Normal, {},
                                     &Given)
                   .trimmed()
                   .toStdString();
        if (!Given || Name.empty())
            return;
    }
    StartClass(Name);
}

// The saved class is always chosen by the teacher: a message names no file.
void TClassroom::rp_ClassResume(TJsonData &)
{
    // A cancelled file dialog gives an empty name, and then nothing is resumed.
    const std::string File =
        QFileDialog::getOpenFileName(&FWindow, QString::fromStdString(GetLanguageString("ClassChooseSaved")),
                                     QString::fromStdString(TfmClassroom::SavedClassFolder()), "VemtoCODE (*.vclass)")
            .toStdString();
    if (!File.empty())
        ResumeClass(File);
}

void TClassroom::rp_ClassJoin(TJsonData &AJsonData)
{
    // The role is checked before asking, so a computer already in a class is told so rather than
    // shown the dialog.
    if (!do_CanTakeRole())
        return;
    // The code from the message, possibly empty, prefills the dialog.
    do_AskJoin(AJsonData.Values("ClassCode"), {});
}

void TClassroom::rp_ClassLeave(TJsonData &)
{
    Leave();
}
