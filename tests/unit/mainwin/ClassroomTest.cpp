#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUdpSocket>
#include <string>

#include "MainWindowFixture.h"
#include "app/Classroom/ClassBanner.h"
#include "app/Classroom/ClassJoinDialog.h"
#include "app/Classroom/ClassShare.h"
#include "app/Classroom/Classroom.h"
#include "app/Classroom/StudentCodeDialog.h"
#include "app/Classroom/StudentTile.h"
#include "app/Classroom/fmClassroom.h"
#include "classroom/ClassCode.h"
#include "classroom/ClassStudent.h"
#include "classroom/ClassTeacher.h"
#include "common/Wait.h"
#include "core/BoardState.h"
#include "support/NamedShareMemory.h"
#include "terminal/frTerminal.h"

namespace {

std::string Said(const char *AKey, std::initializer_list<std::string> AValues = {})
{
    return FillPlaces(GetLanguageString(AKey), AValues);
}

std::string ReadFile(const std::string &AFileName)
{
    QFile File(QString::fromStdString(AFileName));
    return File.open(QIODevice::ReadOnly) ? File.readAll().toStdString() : std::string("<missing>");
}

// A student's computer without its window: the class's own student side on a loopback address of
// its own, joining at the address the teacher's window shows.
struct TBareStudent {
    // Each student of a test comes from an address of its own.
    static inline int Students = 0;
    TClassStudent Student;

    TBareStudent(const TClassTeacher &ATeacher, const std::string &AName)
    {
        Student.SetLocalAddress(QHostAddress("127.0.0." + QString::number(10 + ++Students)));
        Student.JoinAt(ATeacher.Code(), AName, "127.0.0.1:" + std::to_string(ATeacher.TcpPort()));
    }
};

// The teacher's side in the window: /class start typed in the terminal opens the class window
// with its code; a student's board, error with its explanation, output and code reach the tile and
// the opened code; Collect writes the code into the folder; an ended class is saved and resumes
// with the same code and tiles.
TEST_F(TMainWindowFixture, ATeacherSeesEachStudentsBoardErrorOutputAndCodeAndCollectsIt)
{
    Window().Classroom().SetDiscoveryPort(0);
    auto &Input = *Window().frTerminal().findChild<QLineEdit *>(QStringLiteral("edMsg"));
    Input.setText(QString::fromUtf8("/class start 3반"));
    QTest::keyClick(&Input, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return Window().Classroom().ClassWindow() != nullptr; }));
    TClassTeacher &Teacher = *Window().Classroom().Teacher();
    TfmClassroom &Class = *Window().Classroom().ClassWindow();
    EXPECT_EQ(Teacher.ClassName(), "3반");
    EXPECT_TRUE(Class.isVisible());
    EXPECT_EQ(Class.lbCode().text().toStdString(), TClassCode::Shown(Teacher.Code()));

    TBareStudent Mina(Teacher, "김민아");
    ASSERT_TRUE(WaitUntil([&] { return Mina.Student.State() == TClassStudent::TState::Joined; }));
    Mina.Student.ShareBoard(true, "Toru", "1.9.4", "virtual", true);
    Mina.Student.ShareError("NameError", "name 'x' isn't defined", 3);
    Mina.Student.ShareOutput("hello\r\nworld\r\n");
    Mina.Student.ShareCode("game.py", "print(x)\n");
    const std::string Id = Mina.Student.Id();
    ASSERT_TRUE(WaitUntil([&] {
        const TStudentTile *Tile = Class.Tile(Id);
        return Tile && Tile->Text().contains("world") && Tile->Text().contains("NameError");
    }));
    const std::string Tile = Class.Tile(Id)->Text().toStdString();
    EXPECT_NE(Tile.find("김민아"), std::string::npos) << Tile;
    EXPECT_NE(Tile.find(Said("ClassVirtualBoard") + " · Toru 1.9.4"), std::string::npos) << Tile;
    EXPECT_NE(Tile.find(Said("ClassErrorAt", {"3", "NameError", "name 'x' isn't defined"})), std::string::npos) << Tile;
    // The explanation is the lessons' own for that error.
    EXPECT_NE(Tile.find("This name is not known"), std::string::npos) << Tile;

    TStudentCodeDialog *Opened = Class.OpenStudent(Id);
    ASSERT_NE(Opened, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Opened->edCode().toPlainText() == "print(x)\n"; }));

    QTemporaryDir Folder;
    Class.CollectInto(Folder.path().toStdString());
    const std::string Collected =
        Folder.path().toStdString() + "/3반_" + QDate::currentDate().toString("yyyy-MM-dd").toStdString();
    ASSERT_TRUE(WaitUntil([&] { return Class.lbStatus().text().contains(QString::fromStdString(Collected)); }))
        << Class.lbStatus().text().toStdString();
    EXPECT_EQ(Class.lbStatus().text().toStdString(), Said("ClassCollected", {"1", "1", Collected}));
    EXPECT_EQ(ReadFile(Collected + "/김민아/game.py"), "print(x)\n");

    // A student the teacher removes leaves the tiles and is told so.
    TBareStudent Jun(Teacher, "Jun");
    ASSERT_TRUE(WaitUntil([&] { return Jun.Student.State() == TClassStudent::TState::Joined; }));
    ASSERT_TRUE(WaitUntil([&] { return Class.Tile(Jun.Student.Id()) != nullptr; }));
    Teacher.Remove(Jun.Student.Id());
    ASSERT_TRUE(WaitUntil([&] { return Class.Tile(Jun.Student.Id()) == nullptr; }));
    ASSERT_TRUE(WaitUntil([&] { return Jun.Student.RefusedReason() == "Removed"; }));
    EXPECT_NE(Class.Tile(Id), nullptr);

    const std::string Code = Teacher.Code();
    Window().Classroom().EndClass();
    EXPECT_EQ(Window().Classroom().Teacher(), nullptr);
    const std::string Saved = TfmClassroom::SavedClassFile("3반");
    ASSERT_TRUE(QFile::exists(QString::fromStdString(Saved)));
    ASSERT_TRUE(Window().Classroom().ResumeClass(Saved));
    EXPECT_EQ(Window().Classroom().Teacher()->Code(), Code);
    // The student was told the class ended; joining the resumed class brings back the same tile.
    ASSERT_TRUE(WaitUntil([&] { return Mina.Student.RefusedReason() == "Ended"; })) << Mina.Student.RefusedReason();
    Mina.Student.JoinAt(Code, "김민아", "127.0.0.1:" + std::to_string(Window().Classroom().Teacher()->TcpPort()));
    ASSERT_TRUE(WaitUntil([&] {
        const TStudentView *View = Window().Classroom().Teacher()->Student(Id);
        return View && View->Online;
    }));
    // The resumed window shows the same tile, and none for the removed student.
    EXPECT_NE(Window().Classroom().ClassWindow()->Tile(Id), nullptr);
    EXPECT_EQ(Window().Classroom().ClassWindow()->Tile(Jun.Student.Id()), nullptr);
}

// The student's side in the window: nothing is shared before joining; once joined the banner says
// what is shared, the board, the code and the error reach the teacher, the teacher's message shows
// on the banner, starter code opens in the editor only after the student's own code was kept, and
// Leave ends the sharing.
TEST_F(TMainWindowFixture, AStudentSharesOnlyWhileInTheClassAndKeepsTheirCodeBeforeStarterCode)
{
    TClassTeacher Teacher;
    ASSERT_TRUE(Teacher.Open("3-1", {}, 0, 0, QHostAddress::LocalHost)) << Teacher.Error();
    TClassroom &Classroom = Window().Classroom();
    EXPECT_EQ(Classroom.Share(), nullptr);
    EXPECT_FALSE(Window().ClassBanner().isVisible());
    // The board was connected before the student joined.
    TBoardState Board;
    Board.SetConnected("virtual");
    Board.SetBoard("Toru", "1.9.4");
    Classroom.BoardStateChanged(Board);

    Classroom.Join(Teacher.Code(), "Mina", "127.0.0.1:" + std::to_string(Teacher.TcpPort()));
    ASSERT_TRUE(WaitUntil([&] {
        return Window().ClassBanner().lbState().text().toStdString() == Said("ClassJoined", {"3-1"});
    })) << Window().ClassBanner().lbState().text().toStdString();
    EXPECT_FALSE(Window().ClassBanner().isHidden());
    EXPECT_EQ(Window().ClassBanner().btLeave().text().toStdString(), Said("ClassLeave"));
    EXPECT_EQ(Window().UserState().StudentName(), "Mina");
    EXPECT_EQ(Window().UserState().StudentId(), Classroom.Student()->Id());
    ASSERT_EQ(Teacher.Students().size(), 1U);
    const std::string Id = Teacher.Students()[0].Id;

    // Every character of the code arrives as the student has it.
    const std::string Code = "print('é\\\\n', \"/\")\n# 100%\n";
    TNamedShareMemory::Write(TClassShare::CodeText, Code);
    TJsonData Changed = Message("CodeChanged", {{"Name", "main.py"}});
    Classroom.Share()->rp_CodeChanged(Changed);
    TJsonData Error = Message("BoardError", {{"Error", "SyntaxError"}, {"Message", "invalid syntax"}});
    Error.SetIntegers("Line", 2);
    Classroom.Share()->rp_BoardError(Error);
    ASSERT_TRUE(WaitUntil([&] {
        const TStudentView *View = Teacher.Student(Id);
        return View->Code == Code && View->HasError && View->BoardConnected;
    }));
    EXPECT_EQ(Teacher.Student(Id)->ErrorLine, 2);
    EXPECT_TRUE(Teacher.Student(Id)->BoardVirtual);
    EXPECT_EQ(Teacher.Student(Id)->BoardVersion, "1.9.4");

    ASSERT_EQ(Teacher.SendMessage("", "Save your work now"), 1);
    ASSERT_TRUE(WaitUntil([&] { return Window().ClassBanner().lbMessage().text().contains("Save your work now"); }));

    ASSERT_EQ(Teacher.SendStarter(Id, "start.py", "print(1)\n"), 1);
    ASSERT_TRUE(WaitUntil([&] { return Classroom.StarterQuestion() != nullptr; }));
    EXPECT_EQ(Classroom.StarterQuestion()->text().toStdString(),
              Said("ClassStarterAsk", {"start.py", TClassroom::BackupFolder()}));
    // Nothing changed before the student says so.
    EXPECT_NE(TNamedShareMemory::Read("editor.text"), "print(1)\n");
    const std::string Kept = Classroom.OpenStarter("start.py", "print(1)\n");
    EXPECT_EQ(ReadFile(Kept), Code);
    EXPECT_EQ(TNamedShareMemory::Read("editor.filename"), "start.py");
    EXPECT_EQ(TNamedShareMemory::Read("editor.text"), "print(1)\n");

    Window().ClassBanner().btLeave().click();
    EXPECT_EQ(Classroom.Student(), nullptr);
    EXPECT_EQ(Classroom.Share(), nullptr);
    EXPECT_EQ(Window().ClassBanner().lbState().text().toStdString(), Said("ClassLeft"));
    ASSERT_TRUE(WaitUntil([&] { return !Teacher.Student(Id)->Online; }));
}

// A join that cannot reach a class says why on the banner and asks again, with the address field,
// without sending anything to an address outside the school's network.
TEST_F(TMainWindowFixture, AJoinThatCannotReachTheClassSaysWhyAndAsksForTheAddress)
{
    TClassTeacher Teacher;
    ASSERT_TRUE(Teacher.Open("3-1", {}, 0, 0, QHostAddress::LocalHost)) << Teacher.Error();
    const struct {
        const char *Name;
        std::string Address;
        std::string Shown;
    } Cases[] = {
        {"an address outside the school's network", "8.8.8.8:4000", Said("ClassRefused_NotLocal", {"8.8.8.8:4000"})},
        {"nothing listens there", "127.0.0.1:1",
         Said("ClassRefused_NoConnection", {TClassCode::Shown(Teacher.Code())})},
    };
    TJsonData Asked = Message("ClassJoin");
    Window().Classroom().rp_ClassJoin(Asked);
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        ASSERT_NE(Window().Classroom().JoinDialog(), nullptr);
        TClassJoinDialog &Answered = *Window().Classroom().JoinDialog();
        Answered.edCode().setText(QString::fromStdString(TClassCode::Shown(Teacher.Code())));
        Answered.edName().setText("Mina");
        Answered.edAddress().setText(QString::fromStdString(Case.Address));
        Answered.accept();
        // The dialog comes back with what went wrong, the student's answers kept.
        ASSERT_TRUE(WaitUntil(
            [&] {
                const TClassJoinDialog *Again = Window().Classroom().JoinDialog();
                return Again && Again->isVisible() && Again->lbProblem().text().toStdString() == Case.Shown;
            },
            15000));
        EXPECT_EQ(Window().ClassBanner().lbState().text().toStdString(), Case.Shown);
        TClassJoinDialog &Dialog = *Window().Classroom().JoinDialog();
        EXPECT_EQ(Dialog.Address(), Case.Address);
        EXPECT_EQ(Dialog.Code(), Teacher.Code());
        EXPECT_EQ(Dialog.Name(), "Mina");
        EXPECT_EQ(Window().Classroom().Student(), nullptr);
    }
    EXPECT_TRUE(Teacher.Students().empty());
}

// A class that cannot open says why in words, on the bar and in the terminal, and leaves no class.
TEST_F(TMainWindowFixture, AClassThatCannotOpenSaysWhy)
{
    QUdpSocket Holder;
    ASSERT_TRUE(Holder.bind(QHostAddress::AnyIPv4, 0));
    const struct {
        const char *Name;
        std::string ClassName;
        std::string Shown;
    } Cases[] = {
        {"its port is another program's", "3반",
         Said("ClassOpenFailed", {Said("ClassPortBusy", {std::to_string(Holder.localPort())})})},
        {"a name too long", std::string(41, 'x'), Said("ClassOpenFailed", {Said("ClassBadClassName")})},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Window().Classroom().SetDiscoveryPort(Holder.localPort());
        EXPECT_FALSE(Window().Classroom().StartClass(Case.ClassName));
        EXPECT_EQ(Window().Classroom().Teacher(), nullptr);
        EXPECT_EQ(Window().Classroom().ClassWindow(), nullptr);
        EXPECT_EQ(Window().ClassBanner().lbState().text().toStdString(), Case.Shown);
    }
}

// The join dialog keeps the student until code and name are there.
TEST_F(TMainWindowFixture, TheJoinDialogTakesACodeAsTypedAndNeedsAName)
{
    const struct {
        const char *Code;
        const char *Name;
        const char *Problem;
    } Cases[] = {
        {"abc-def-ghj", "Mina", nullptr},
        {" ABC DEF GHJ ", "Mina", nullptr},
        {"ABC-DEF-GH0", "Mina", "ClassBadCode"},
        {"ABCDEFGHJ", "  ", "ClassBadName"},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.Code);
        TClassJoinDialog Dialog(Case.Code, Case.Name, "");
        Dialog.accept();
        EXPECT_EQ(Dialog.result(), Case.Problem ? QDialog::Rejected : QDialog::Accepted);
        EXPECT_EQ(Dialog.lbProblem().text().toStdString(), Case.Problem ? Said(Case.Problem) : "");
        if (!Case.Problem) {
            EXPECT_EQ(Dialog.Code(), "ABCDEFGHJ");
        }
    }
}

} // namespace
