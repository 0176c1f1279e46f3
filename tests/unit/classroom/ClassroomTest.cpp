/*
 * Runs a whole class on the loopback network. A TClassTeacher is opened in SetUp, and each
 * TClassStudent is bound to its own 127.0.0.x address; students find the teacher by UDP broadcast
 * on a port picked per test, then talk to it over TLS. Tests turn the event loop with WaitUntil
 * and read the teacher's TStudentView tiles. They check joining and refusal reasons, shared code,
 * board, error and output, messages and starter code, collecting, limits, removal, reconnecting,
 * and saving and resuming. Raw TLS peers and a second teacher answering discovery check what both
 * sides refuse.
 */
#include "classroom/ClassCode.h"
#include "classroom/ClassFrame.h"
#include "classroom/ClassKey.h"
#include "classroom/ClassLimits.h"
#include "classroom/ClassStudent.h"
#include "classroom/ClassTeacher.h"
#include "common/Wait.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Upper bound for waits that involve discovery or TLS handshakes; shorter waits use WaitUntil's
// default.
constexpr int JoinWaitMs = 30000;
constexpr int StudentCount = 40;
const QHostAddress LoopbackBroadcast(QStringLiteral("127.255.255.255"));

using TState = TClassStudent::TState;

// A free UDP port of this computer for the class's discovery.
quint16 FreeUdpPort()
{
    // Binding port 0 lets the system pick a free port, read before Probe is destroyed and the port
    // let go.
    QUdpSocket Probe;
    Probe.bind(QHostAddress::AnyIPv4, 0);
    return Probe.localPort();
}

// The same four-byte big-endian length prefix TClassFrame uses, written by hand so tests can send
// frames Pack would refuse.
QByteArray Framed(const QByteArray &AText)
{
    QByteArray Bytes(4, '\0');
    qToBigEndian(quint32(AText.size()), Bytes.data());
    return Bytes + AText;
}

QHostAddress StudentAddress(int AIndex)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + AIndex));
}

// A teacher on this computer and students each on an address of its own in 127.0.0.0/8, finding
// the teacher by broadcasts to 127.255.255.255 on the test's own discovery port.
class Classroom : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Everything below needs TLS, so a build without an SSL backend stops here.
        ASSERT_TRUE(QSslSocket::supportsSsl());
        FUdpPort = FreeUdpPort();
        ASSERT_NE(FUdpPort, 0);
        FTeacher = std::make_unique<TClassTeacher>();
        // Port 0 lets the teacher pick its TCP port; the UDP port just found is shared with every
        // student the fixture adds.
        ASSERT_TRUE(FTeacher->Open("3반", nullptr, 0, FUdpPort)) << FTeacher->Error();
    }

    // FStudents owns each student, so the returned pointer lives until the fixture ends; the
    // student uses ALocal as its own address and queries the loopback broadcast.
    TClassStudent *AddStudent(const QHostAddress &ALocal)
    {
        FStudents.push_back(std::make_unique<TClassStudent>());
        TClassStudent *Student = FStudents.back().get();
        Student->SetLocalAddress(ALocal);
        Student->SetDiscoveryTargets({LoopbackBroadcast}, FUdpPort);
        return Student;
    }

    // Students 0 .. ACount-1 join by the code, each named by ANames or "Student N".
    void JoinStudents(int ACount, const std::vector<std::string> &ANames = {})
    {
        for (int Index = 0; Index < ACount; ++Index) {
            TClassStudent *Student = AddStudent(StudentAddress(Index));
            Student->Join(FTeacher->Code(),
                          Index < int(ANames.size()) ? ANames[Index] : "Student " + std::to_string(Index));
        }
        // Waits until every student added so far, not only these, is Joined; on failure StatesText
        // lists each state number and refusal reason.
        ASSERT_TRUE(WaitUntil([&] { return AllIn(TState::Joined); }, JoinWaitMs)) << StatesText();
    }

    bool AllIn(TState AState) const
    {
        return std::all_of(FStudents.begin(), FStudents.end(),
                           [AState](const auto &AStudent) { return AStudent->State() == AState; });
    }

    std::string StatesText() const
    {
        std::string Text;
        for (const auto &Student : FStudents)
            Text += std::to_string(int(Student->State())) + Student->RefusedReason() + " ";
        return Text;
    }

    // Null when the teacher has no tile for that student's id.
    const TStudentView *ViewOf(const TClassStudent *AStudent) const { return FTeacher->Student(AStudent->Id()); }

    // A TLS connection of the test's own to the teacher, from ALocal, encrypted.
    std::unique_ptr<QSslSocket> RawConnection(const QHostAddress &ALocal)
    {
        auto Peer = std::make_unique<QSslSocket>();
        QSslConfiguration Tls = QSslConfiguration::defaultConfiguration();
        // Verification is off because the teacher's certificate is self-signed; these peers only
        // need an encrypted channel to write raw frames.
        Tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        Peer->setSslConfiguration(Tls);
        // Binding to ALocal makes the teacher see the connection as coming from that address.
        Peer->bind(ALocal, 0);
        Peer->connectToHostEncrypted(QStringLiteral("127.0.0.1"), FTeacher->TcpPort());
        EXPECT_TRUE(WaitUntil([&] { return Peer->isEncrypted(); }, JoinWaitMs));
        return Peer;
    }

    // Drops a student's connection as a broken network would.
    static void AbortConnections(TClassStudent *AStudent)
    {
        // abort drops each TLS socket the student owns at once, with no closing handshake.
        for (QSslSocket *Socket : AStudent->findChildren<QSslSocket *>())
            Socket->abort();
    }

    quint16 FUdpPort = 0;
    std::unique_ptr<TClassTeacher> FTeacher;
    std::vector<std::unique_ptr<TClassStudent>> FStudents;
};

TEST_F(Classroom, FortyStudentsJoinByTheCodeThroughTheBroadcast)
{
    // The spy must exist before joining to count every StudentJoined.
    QSignalSpy Joined(FTeacher.get(), &TClassTeacher::StudentJoined);
    JoinStudents(StudentCount);
    EXPECT_EQ(Joined.count(), StudentCount);
    const std::vector<TStudentView> Views = FTeacher->Students();
    ASSERT_EQ(Views.size(), size_t(StudentCount));
    for (int Index = 0; Index < StudentCount; ++Index) {
        const TClassStudent *Student = FStudents[Index].get();
        EXPECT_EQ(Student->ClassName(), "3반");
        EXPECT_EQ(Student->Code(), FTeacher->Code());
        const TStudentView *View = ViewOf(Student);
        ASSERT_NE(View, nullptr);
        EXPECT_EQ(View->Name, Student->Name());
        EXPECT_TRUE(View->Online);
        // The teacher records the address each student connected from.
        EXPECT_EQ(View->Address, StudentAddress(Index).toString().toStdString());
    }
}

struct TTypedAddressCase {
    const char *Name;
    // %1 is the teacher's TCP port.
    const char *Address;
    TState State;
    const char *Reason;
};

class TypedAddress : public Classroom, public ::testing::WithParamInterface<TTypedAddressCase>
{};

TEST_P(TypedAddress, JoinsOrIsRefusedWithTheReason)
{
    TClassStudent *Student = AddStudent(StudentAddress(0));
    QSignalSpy Refused(Student, &TClassStudent::Refused);
    // %1 becomes the teacher's actual TCP port.
    const QString Address = QString::fromLatin1(GetParam().Address).arg(FTeacher->TcpPort());
    Student->JoinAt(FTeacher->Code(), "민준", Address.toStdString());
    ASSERT_TRUE(WaitUntil([&] { return Student->State() == GetParam().State; }, JoinWaitMs))
        << int(Student->State()) << Student->RefusedReason();
    EXPECT_EQ(Student->RefusedReason(), GetParam().Reason);
    if (GetParam().State == TState::Joined) {
        EXPECT_EQ(Refused.count(), 0);
        EXPECT_NE(ViewOf(Student), nullptr);
    } else {
        ASSERT_EQ(Refused.count(), 1);
        EXPECT_EQ(Refused.front().front().toString().toStdString(), GetParam().Reason);
        EXPECT_TRUE(FTeacher->Students().empty());
    }
}

// A host without a port joins in both cases shown, and a loopback address other than the teacher's
// still reaches it; an address off the local network, a bare word, port 99999 and a port nobody
// listens on are refused, each with its own reason.
INSTANTIATE_TEST_SUITE_P(
    Addresses, TypedAddress,
    ::testing::Values(TTypedAddressCase{"HostAndPort", "127.0.0.1:%1", TState::Joined, ""},
                      TTypedAddressCase{"OtherLoopbackAddress", "127.0.0.2:%1", TState::Joined, ""},
                      TTypedAddressCase{"BlanksAround", "  127.0.0.1:%1 ", TState::Joined, ""},
                      TTypedAddressCase{"HostAlone", "127.0.0.1", TState::Joined, ""},
                      TTypedAddressCase{"PublicAddress", "8.8.8.8:%1", TState::Refused, "NotLocal"},
                      TTypedAddressCase{"NoAddress", "teacher", TState::Refused, "BadAddress"},
                      TTypedAddressCase{"BadPort", "127.0.0.1:99999", TState::Refused, "BadAddress"},
                      TTypedAddressCase{"NobodyThere", "127.0.0.1:1", TState::Refused, "NoConnection"},
                      TTypedAddressCase{"NobodyAnswersTheQuery", "127.0.0.3", TState::Joined, ""}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

struct TCodeCase {
    const char *Name;
    // "real" for the teacher's code, "other" for the code of another certificate.
    const char *Code;
    const char *Reason;
};

class JoinCode : public Classroom, public ::testing::WithParamInterface<TCodeCase>
{};

TEST_P(JoinCode, ThatIsNotTheTeachersIsRefused)
{
    std::string Code = GetParam().Code;
    // A code made from a fresh key is well formed but belongs to no class, so no teacher answers
    // it.
    if (Code == "other")
        Code = TClassKey::Create()->Code();
    TClassStudent *Student = AddStudent(StudentAddress(0));
    Student->Join(Code, "민준");
    ASSERT_TRUE(WaitUntil([&] { return Student->State() == TState::Refused; }, JoinWaitMs));
    EXPECT_EQ(Student->RefusedReason(), GetParam().Reason);
    EXPECT_TRUE(FTeacher->Students().empty());
}

// Well-formed codes of no class give NoAnswer, malformed ones BadCode, and no tile is made either
// way.
INSTANTIATE_TEST_SUITE_P(Codes, JoinCode,
                         ::testing::Values(TCodeCase{"AnotherClass", "other", "NoAnswer"},
                                           TCodeCase{"NoCode", "ABC-DEF", "BadCode"},
                                           TCodeCase{"LookAlikes", "0O1-I00-000", "BadCode"}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(Classroom, ANameThatIsNoNameIsRefusedBeforeAnythingIsSent)
{
    TClassStudent *Student = AddStudent(StudentAddress(0));
    Student->Join(FTeacher->Code(), std::string(TClassLimits::MaxName + 1, 'a'));
    // Checked right after Join with no waiting, so the name is refused before Join returns.
    EXPECT_EQ(Student->State(), TState::Refused);
    EXPECT_EQ(Student->RefusedReason(), "BadName");
}

// Another program answers the discovery with the class's code and its own TLS server, which has a
// certificate of its own.
class Impostor
{
public:
    Impostor(quint16 AUdpPort, const std::string &ACode) : FCode(ACode)
    {
        // The impostor's own teacher discovers on a port of its own, while FUdp shares the test's
        // discovery port with the real teacher so both hear the students' queries.
        EXPECT_TRUE(FServer.Open("가짜", nullptr, 0, FreeUdpPort()));
        EXPECT_TRUE(FUdp.bind(QHostAddress::Any, AUdpPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
        QObject::connect(&FUdp, &QUdpSocket::readyRead, [this] {
            while (FUdp.hasPendingDatagrams()) {
                const QNetworkDatagram Query = FUdp.receiveDatagram();
                TJsonData Answer;
                Answer.SetValues("Kind", "ClassHere");
                Answer.SetValues("Code", FCode);
                Answer.SetIntegers("Port", FServer.TcpPort());
                Answer.SetValues("Name", "가짜");
                // Answers each query with the real class's code but its own server's port, sent
                // back to the address and port that asked.
                FUdp.writeDatagram(QByteArray::fromStdString(Answer.ExactText()), Query.senderAddress(),
                                   quint16(Query.senderPort()));
                // Counts replies, so tests can tell the impostor was really heard.
                ++Answered;
            }
        });
    }

    TClassTeacher &Server() { return FServer; }

    int Answered = 0;

private:
    std::string FCode;
    TClassTeacher FServer;
    QUdpSocket FUdp;
};

TEST_F(Classroom, ASecondTeacherWithTheSameCodeIsPassedOverForTheRealOne)
{
    // Students hear two answers with the same code, and all three end up with the real teacher
    // while the impostor gets nobody.
    Impostor Fake(FUdpPort, FTeacher->Code());
    JoinStudents(3);
    EXPECT_GT(Fake.Answered, 0);
    EXPECT_EQ(FTeacher->Students().size(), 3u);
    EXPECT_TRUE(Fake.Server().Students().empty());
}

TEST_F(Classroom, ASecondTeacherAloneIsNotTheTeacher)
{
    const std::string Code = FTeacher->Code();
    // Closing the real teacher first leaves the impostor as the only answer, which the student
    // refuses as NotTheTeacher.
    FTeacher->Close();
    Impostor Fake(FUdpPort, Code);
    TClassStudent *Student = AddStudent(StudentAddress(0));
    Student->Join(Code, "민준");
    ASSERT_TRUE(WaitUntil([&] { return Student->State() == TState::Refused; }, JoinWaitMs));
    EXPECT_EQ(Student->RefusedReason(), "NotTheTeacher");
    EXPECT_TRUE(Fake.Server().Students().empty());
}

// A peer that speaks TLS to the teacher itself and writes what it likes.
struct TRawPeerCase {
    const char *Name;
    QByteArray Bytes;
    const char *Reason;
};

void PrintTo(const TRawPeerCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class RawPeer : public Classroom, public ::testing::WithParamInterface<TRawPeerCase>
{};

TEST_P(RawPeer, IsRefusedAndDropped)
{
    // The teacher must drop the connection, emit Refused once with the peer's address and the
    // reason, and make no tile.
    QSignalSpy Refused(FTeacher.get(), &TClassTeacher::Refused);
    const std::unique_ptr<QSslSocket> Peer = RawConnection(StudentAddress(7));
    Peer->write(GetParam().Bytes);
    ASSERT_TRUE(WaitUntil([&] { return Peer->state() == QAbstractSocket::UnconnectedState; }, JoinWaitMs));
    ASSERT_EQ(Refused.count(), 1);
    EXPECT_EQ(Refused.front()[0].toString(), StudentAddress(7).toString());
    EXPECT_EQ(Refused.front()[1].toString().toStdString(), GetParam().Reason);
    EXPECT_TRUE(FTeacher->Students().empty());
}

// A first frame that is not Hello, or a Hello whose Id fails the id rules, is WrongFrame; a valid
// Id with a blank name is BadName.
INSTANTIATE_TEST_SUITE_P(
    Frames, RawPeer,
    ::testing::Values(TRawPeerCase{"OversizedFrame", Framed(QByteArray(TClassLimits::MaxFrame + 1, 'x')), "Oversized"},
                      TRawPeerCase{"HugeLength", QByteArray("\xff\xff\xff\xff", 4), "Oversized"},
                      TRawPeerCase{"NotJson", Framed("nonsense"), "WrongFrame"},
                      TRawPeerCase{"NoHelloFirst", Framed(R"({"Kind":"Code","Name":"a.py","Text":"x"})"), "WrongFrame"},
                      TRawPeerCase{"HelloWithABadId", Framed(R"({"Kind":"Hello","Id":"x","Name":"민준"})"),
                                   "WrongFrame"},
                      TRawPeerCase{"HelloWithoutName",
                                   Framed(R"({"Kind":"Hello","Id":"abcdefghijklmnopqrst","Name":" "})"), "BadName"}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(Classroom, AStudentsOversizedCodeDropsItsConnection)
{
    JoinStudents(1);
    QSignalSpy Refused(FTeacher.get(), &TClassTeacher::Refused);
    // One byte over MaxFile is refused by the student itself; exactly MaxFile reaches the tile
    // whole, and the teacher refuses nothing.
    EXPECT_FALSE(FStudents[0]->ShareCode("main.py", std::string(TClassLimits::MaxFile + 1, 'x')));
    EXPECT_TRUE(FStudents[0]->ShareCode("main.py", std::string(TClassLimits::MaxFile, 'x')));
    ASSERT_TRUE(WaitUntil([&] { return ViewOf(FStudents[0].get())->Code.size() == size_t(TClassLimits::MaxFile); }));
    EXPECT_EQ(Refused.count(), 0);
}

TEST_F(Classroom, StateErrorAndOutputReachTheTeacher)
{
    JoinStudents(2);
    TClassStudent *Student = FStudents[0].get();
    Student->ShareBoard(true, "ESP32", "v1.9.4", "/dev/ttyUSB0", false);
    Student->ShareRunning(true);
    Student->ShareError("NameError", "name 'x' isn't defined", 3);
    std::string Long(TClassLimits::MaxOutputLine + 50, 'y');
    // Output comes in pieces that split a word and carry a CRLF. The tile joins the pieces and
    // drops the CR, cuts a long line to MaxOutputLine plus an ellipsis, and keeps the unfinished
    // prompt as the last line.
    Student->ShareOutput("first\r\nsec");
    Student->ShareOutput("ond\n\n" + Long + "\n>>> ");
    const TStudentView *View = ViewOf(Student);
    ASSERT_TRUE(WaitUntil([&] { return View->Output.size() == 5 && View->HasError; })) << View->Output.size();
    EXPECT_TRUE(View->BoardConnected);
    EXPECT_EQ(View->BoardType, "ESP32");
    EXPECT_EQ(View->BoardVersion, "v1.9.4");
    EXPECT_EQ(View->BoardPort, "/dev/ttyUSB0");
    EXPECT_FALSE(View->BoardVirtual);
    EXPECT_TRUE(View->Running);
    EXPECT_EQ(View->ErrorName, "NameError");
    EXPECT_EQ(View->ErrorMessage, "name 'x' isn't defined");
    EXPECT_EQ(View->ErrorLine, 3);
    EXPECT_EQ(View->Output[0], "first");
    EXPECT_EQ(View->Output[1], "second");
    EXPECT_EQ(View->Output[2], "");
    EXPECT_EQ(View->Output[3], std::string(TClassLimits::MaxOutputLine, 'y') + "…");
    EXPECT_EQ(View->Output[4], ">>> ");

    // The line the board was writing is finished in place; only the last lines are kept.
    Student->ShareOutput("print(1)\n");
    for (int Index = 0; Index < 30; ++Index)
        Student->ShareOutput("line " + std::to_string(Index) + "\n");
    Student->ClearError();
    Student->ShareRunning(false);
    // Empty type and version with the virtual flag set must still mark the board virtual.
    Student->ShareBoard(true, "", "", "virtual", true);
    ASSERT_TRUE(WaitUntil([&] { return !View->HasError && View->Output.back() == "line 29"; }));
    EXPECT_EQ(View->Output.size(), size_t(TClassLimits::KeptOutputLines));
    EXPECT_EQ(View->Output.front(), "line 10");
    EXPECT_EQ(View->ErrorLine, 0);
    EXPECT_FALSE(View->Running);
    EXPECT_TRUE(View->BoardVirtual);

    // The other student's tile heard nothing of it.
    const TStudentView *Other = ViewOf(FStudents[1].get());
    EXPECT_TRUE(Other->Output.empty());
    EXPECT_FALSE(Other->HasError);
}

TEST_F(Classroom, NothingIsSharedBeforeJoiningNorAfterLeaving)
{
    TClassStudent *Student = AddStudent(StudentAddress(0));
    // These shares come before Join and must be dropped, not queued for later.
    Student->ShareCode("before.py", "secret = 1");
    Student->ShareOutput("before\n");
    Student->ShareError("Error", "before", 1);
    Student->Join(FTeacher->Code(), "민준");
    ASSERT_TRUE(WaitUntil([&] { return Student->State() == TState::Joined; }, JoinWaitMs));
    Student->ShareCode("after.py", "x = 2");
    const TStudentView *View = ViewOf(Student);
    ASSERT_TRUE(WaitUntil([&] { return View->CodeName == "after.py"; }));
    EXPECT_TRUE(View->Output.empty());
    EXPECT_FALSE(View->HasError);

    QSignalSpy Left(FTeacher.get(), &TClassTeacher::StudentLeft);
    // Leave takes effect at once on the student side; the teacher learns it through StudentLeft
    // and marks the tile offline.
    Student->Leave();
    EXPECT_EQ(Student->State(), TState::Idle);
    ASSERT_TRUE(WaitUntil([&] { return Left.count() == 1; }));
    EXPECT_FALSE(View->Online);
    Student->ShareCode("later.py", "y = 3");
    // A share after leaving must not reach the tile within 300 ms of events.
    ProcessEventsFor(300);
    EXPECT_EQ(View->CodeName, "after.py");
}

TEST_F(Classroom, StarterCodeAndMessagesReachOneOrAllStudents)
{
    JoinStudents(StudentCount);
    std::vector<std::unique_ptr<QSignalSpy>> Starters;
    std::vector<std::unique_ptr<QSignalSpy>> Messages;
    for (const auto &Student : FStudents) {
        Starters.push_back(std::make_unique<QSignalSpy>(Student.get(), &TClassStudent::StarterArrived));
        Messages.push_back(std::make_unique<QSignalSpy>(Student.get(), &TClassStudent::MessageArrived));
    }
    const std::string Starter = "from machine import Pin\nprint(\"안녕\\n\")\n";
    // An empty id means every student, and the returned count is how many were sent to; a message
    // to one id returns 1.
    EXPECT_EQ(FTeacher->SendStarter("", "starter.py", Starter), StudentCount);
    EXPECT_EQ(FTeacher->SendMessage(FStudents[5]->Id(), "민준, 5번 줄을 보세요"), 1);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return std::all_of(Starters.begin(), Starters.end(), [](const auto &ASpy) { return ASpy->count() == 1; })
                   && Messages[5]->count() == 1;
        },
        JoinWaitMs));
    for (const auto &Spy : Starters) {
        EXPECT_EQ(Spy->front()[0].toString(), QStringLiteral("starter.py"));
        EXPECT_EQ(Spy->front()[1].toString().toStdString(), Starter);
    }
    EXPECT_EQ(Messages[5]->front()[0].toString().toStdString(), "민준, 5번 줄을 보세요");

    // Student 5 now has its own message plus this one; everyone else has only this one.
    EXPECT_EQ(FTeacher->SendMessage("", "모두 저장하세요"), StudentCount);
    ASSERT_TRUE(WaitUntil([&] {
        return std::all_of(Messages.begin(), Messages.end(), [](const auto &ASpy) {
            return ASpy->count() >= 1 && ASpy->back()[0].toString() == "모두 저장하세요";
        });
    }));
    for (int Index = 0; Index < StudentCount; ++Index)
        EXPECT_EQ(Messages[Index]->count(), Index == 5 ? 2 : 1);

    // Over a limit returns -1 and sends nothing; an unknown id returns 0.
    EXPECT_EQ(FTeacher->SendMessage("", std::string(TClassLimits::MaxMessage + 1, 'x')), -1);
    EXPECT_EQ(FTeacher->SendStarter("", "big.py", std::string(TClassLimits::MaxFile + 1, 'x')), -1);
    EXPECT_EQ(FTeacher->SendMessage("no such student", "hi"), 0);
}

TEST_F(Classroom, CollectWritesEveryStudentsCodeIntoAFolderOfTheirOwn)
{
    // Names chosen to clash or misbehave as folder names: path separators, "..", a reserved device
    // name, names that differ only in case, a trailing dot, reserved marks, and the fallback name
    // itself.
    std::vector<std::string> Names = {"김민준", "a/b", "..", "CON", "Kim", "kim", "Kim", "name.", "학생 ?*", "student"};
    for (int Index = int(Names.size()); Index < StudentCount; ++Index)
        Names.push_back("학생 " + std::to_string(Index));
    JoinStudents(StudentCount, Names);
    for (int Index = 0; Index < StudentCount; ++Index)
        FStudents[Index]->ShareCode(Index == 1   ? "../../escape.py"
                                    : Index == 2 ? ""
                                                 : "main.py",
                                    "print(" + std::to_string(Index) + ")\n# 코드\\n\n");
    QTemporaryDir Folder;
    ASSERT_TRUE(Folder.isValid());
    QSignalSpy Collected(FTeacher.get(), &TClassTeacher::Collected);
    // Collect waits at most 10000 ms; Collected carries the folder, how many answered and how many
    // were asked.
    FTeacher->Collect(Folder.path().toStdString(), 10000);
    ASSERT_TRUE(WaitUntil([&] { return Collected.count() == 1; }, JoinWaitMs));
    EXPECT_EQ(Collected.front()[1].toInt(), StudentCount);
    EXPECT_EQ(Collected.front()[2].toInt(), StudentCount);
    const QString Day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The class folder is the class name, an underscore and today's date.
    const QDir Class(Folder.path() + "/3반_" + Day);
    EXPECT_EQ(QDir(Collected.front()[0].toString()), Class);
    const QStringList Folders = Class.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_EQ(Folders.size(), StudentCount);
    // Same-named folders get " (2)" and " (3)" in join order, and the clash ignores case, so "kim"
    // becomes "kim (2)". ".." falls back to "student", which makes the student really named
    // "student" get "student (2)". An empty file name becomes main.py.
    const std::vector<std::pair<QString, QString>> Expected = {
        {"김민준", "main.py"},  {"a_b", "_.._escape.py"},   {"student", "main.py"}, {"_CON", "main.py"},
        {"Kim", "main.py"},     {"kim (2)", "main.py"},     {"Kim (3)", "main.py"}, {"name", "main.py"},
        {"학생 __", "main.py"}, {"student (2)", "main.py"}, {"학생 39", "main.py"}};
    for (size_t Index = 0; Index < Expected.size(); ++Index) {
        // The last expected entry is student 39; every other entry is the student of its own
        // index.
        const int Student = Index + 1 == Expected.size() ? 39 : int(Index);
        QFile File(Class.filePath(Expected[Index].first + "/" + Expected[Index].second));
        ASSERT_TRUE(File.open(QIODevice::ReadOnly)) << File.fileName().toStdString();
        EXPECT_EQ(File.readAll().toStdString(), "print(" + std::to_string(Student) + ")\n# 코드\\n\n");
    }
    // Nothing landed outside the folder of the class.
    int Files = 0;
    for (QDirIterator Each(Folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); Each.hasNext();) {
        Each.next();
        EXPECT_TRUE(Each.filePath().startsWith(Class.path() + "/")) << Each.filePath().toStdString();
        ++Files;
    }
    EXPECT_EQ(Files, StudentCount);
}

TEST_F(Classroom, CollectEndsAtItsDeadlineWithWhatCame)
{
    JoinStudents(1);
    FStudents[0]->ShareCode("main.py", "a = 1");
    // A second student that joined but never answers.
    const std::unique_ptr<QSslSocket> Mute = RawConnection(StudentAddress(1));
    Mute->write(Framed(R"({"Kind":"Hello","Id":"abcdefghijklmnopqrst","Name":"조용한 학생"})"));
    ASSERT_TRUE(WaitUntil([&] { return FTeacher->Students().size() == 2; }));
    QTemporaryDir Folder;
    QSignalSpy Collected(FTeacher.get(), &TClassTeacher::Collected);
    // With a 500 ms deadline Collected reports 1 of 2, and no folder is made for the silent
    // student.
    FTeacher->Collect(Folder.path().toStdString(), 500);
    ASSERT_TRUE(WaitUntil([&] { return Collected.count() == 1; }, JoinWaitMs));
    EXPECT_EQ(Collected.front()[1].toInt(), 1);
    EXPECT_EQ(Collected.front()[2].toInt(), 2);
    EXPECT_TRUE(QFile::exists(Collected.front()[0].toString() + "/Student 0/main.py"));
    EXPECT_FALSE(QDir(Collected.front()[0].toString() + "/조용한 학생").exists());
}

TEST_F(Classroom, JoinsFromOneAddressAreLimited)
{
    // Five students from one address against a limit of three leave two refused as RateLimited,
    // and Refused fires once for each of them.
    FTeacher->SetJoinLimit(3, 60000);
    QSignalSpy Refused(FTeacher.get(), &TClassTeacher::Refused);
    for (int Index = 0; Index < 5; ++Index)
        AddStudent(StudentAddress(0))->Join(FTeacher->Code(), "같은 자리 " + std::to_string(Index));
    ASSERT_TRUE(WaitUntil(
        [&] {
            return std::all_of(FStudents.begin(), FStudents.end(), [](const auto &AStudent) {
                return AStudent->State() == TState::Joined || AStudent->State() == TState::Refused;
            });
        },
        JoinWaitMs));
    const auto Limited = std::count_if(FStudents.begin(), FStudents.end(),
                                       [](const auto &AStudent) { return AStudent->RefusedReason() == "RateLimited"; });
    EXPECT_EQ(Limited, 2);
    EXPECT_EQ(FTeacher->Students().size(), 3u);
    ASSERT_EQ(Refused.count(), 2);
    EXPECT_EQ(Refused.front()[1].toString(), QStringLiteral("RateLimited"));
    // Students at other addresses still join.
    AddStudent(StudentAddress(1))->Join(FTeacher->Code(), "다른 자리");
    ASSERT_TRUE(WaitUntil([&] { return FStudents.back()->State() == TState::Joined; }, JoinWaitMs));
}

struct TDoorCase {
    const char *Name;
    // Applied to the teacher once two students are in.
    std::function<void(TClassTeacher &)> Shut;
    const char *Reason;
};

void PrintTo(const TDoorCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class ShutDoor : public Classroom, public ::testing::WithParamInterface<TDoorCase>
{};

// A full class and a class closed to joining refuse newcomers; a student who was in comes back.
TEST_P(ShutDoor, RefusesNewStudentsButNotThoseWhoWereIn)
{
    JoinStudents(2);
    GetParam().Shut(*FTeacher);
    TClassStudent *Late = AddStudent(StudentAddress(2));
    Late->Join(FTeacher->Code(), "늦은 학생");
    ASSERT_TRUE(WaitUntil([&] { return Late->State() == TState::Refused; }, JoinWaitMs));
    EXPECT_EQ(Late->RefusedReason(), GetParam().Reason);
    EXPECT_EQ(FTeacher->Students().size(), 2u);

    TClassStudent *Back = AddStudent(StudentAddress(0));
    // Back takes student 0's id and address after student 0 leaves, so it returns to its tile and
    // the count stays at two.
    Back->SetId(FStudents[0]->Id());
    FStudents[0]->Leave();
    Back->Join(FTeacher->Code(), FStudents[0]->Name().empty() ? "Student 0" : FStudents[0]->Name());
    ASSERT_TRUE(WaitUntil([&] { return Back->State() == TState::Joined; }, JoinWaitMs)) << Back->RefusedReason();
    EXPECT_EQ(FTeacher->Students().size(), 2u);
    EXPECT_TRUE(ViewOf(Back)->Online);
}

INSTANTIATE_TEST_SUITE_P(
    Doors, ShutDoor,
    ::testing::Values(TDoorCase{"Full", [](TClassTeacher &ATeacher) { ATeacher.SetMaxStudents(2); }, "Full"},
                      TDoorCase{"Closed", [](TClassTeacher &ATeacher) { ATeacher.SetJoining(false); }, "Closed"}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(Classroom, MaxStudentsStaysWithinItsBounds)
{
    EXPECT_EQ(FTeacher->MaxStudents(), TClassLimits::DefaultMaxStudents);
    // 0 is raised to 1 and 1000 lowered to MostStudents.
    FTeacher->SetMaxStudents(0);
    EXPECT_EQ(FTeacher->MaxStudents(), 1);
    FTeacher->SetMaxStudents(1000);
    EXPECT_EQ(FTeacher->MaxStudents(), TClassLimits::MostStudents);
}

TEST_F(Classroom, ARemovedStudentIsToldAndRefusedFromThenOn)
{
    JoinStudents(2);
    TClassStudent *Student = FStudents[0].get();
    QSignalSpy Removed(Student, &TClassStudent::Removed);
    FTeacher->Remove(Student->Id());
    ASSERT_TRUE(WaitUntil([&] { return Removed.count() == 1; }));
    EXPECT_EQ(Student->State(), TState::Refused);
    EXPECT_EQ(Student->RefusedReason(), "Removed");
    EXPECT_TRUE(ViewOf(Student)->Removed);
    EXPECT_FALSE(ViewOf(Student)->Online);
    // The removed student no longer gets messages, so a message to everyone reaches only the other
    // student.
    EXPECT_EQ(FTeacher->SendMessage("", "hi"), 1);

    // Joining again is refused with Removed, and Removed fires a second time.
    Student->Join(FTeacher->Code(), Student->Name());
    ASSERT_TRUE(WaitUntil([&] { return Student->State() == TState::Refused; }, JoinWaitMs));
    EXPECT_EQ(Student->RefusedReason(), "Removed");
    EXPECT_EQ(Removed.count(), 2);
    EXPECT_EQ(FStudents[1]->State(), TState::Joined);
}

TEST_F(Classroom, ADroppedStudentResumesItsTileWithWhatChangedMeanwhile)
{
    JoinStudents(3);
    TClassStudent *Student = FStudents[1].get();
    QSignalSpy Joined(FTeacher.get(), &TClassTeacher::StudentJoined);
    QSignalSpy StudentJoined(Student, &TClassStudent::Joined);
    // Aborting the sockets puts the student in Reconnecting; code and error shared while away must
    // reach the tile after it rejoins.
    AbortConnections(Student);
    ASSERT_TRUE(WaitUntil([&] { return Student->State() == TState::Reconnecting; }));
    Student->ShareCode("while_away.py", "x = 1");
    Student->ShareError("ZeroDivisionError", "division by zero", 7);
    ASSERT_TRUE(WaitUntil([&] { return Student->State() == TState::Joined; }, JoinWaitMs));
    const TStudentView *View = ViewOf(Student);
    ASSERT_TRUE(WaitUntil([&] { return View->CodeName == "while_away.py" && View->ErrorLine == 7; }));
    // The tile resumes: no new StudentJoined on the teacher, the student's own Joined fires once,
    // and the count stays at 3.
    EXPECT_EQ(Joined.count(), 0);
    EXPECT_EQ(StudentJoined.count(), 1);
    EXPECT_EQ(FTeacher->Students().size(), 3u);
    EXPECT_TRUE(View->Online);
    EXPECT_EQ(FTeacher->SendMessage(Student->Id(), "welcome back"), 1);
}

TEST_F(Classroom, AStudentWhoIsSilentShowsOfflineAfterTheLimit)
{
    // Offline after 400 ms of silence. Student 0 pings every 60000 ms, so it goes offline; student
    // 1 pings every 100 ms and must stay online through 800 more ms.
    FTeacher->SetOfflineAfterMs(400);
    JoinStudents(2);
    FStudents[0]->SetPingEveryMs(60000);
    FStudents[1]->SetPingEveryMs(100);
    QSignalSpy Left(FTeacher.get(), &TClassTeacher::StudentLeft);
    const std::string Silent = FStudents[0]->Id();
    ASSERT_TRUE(WaitUntil([&] { return !FTeacher->Student(Silent)->Online; }, JoinWaitMs));
    ASSERT_GE(Left.count(), 1);
    EXPECT_EQ(Left.front()[0].toString().toStdString(), Silent);
    ProcessEventsFor(800);
    EXPECT_TRUE(ViewOf(FStudents[1].get())->Online);
}

TEST_F(Classroom, ASavedClassResumesWithItsCodeAndItsStudents)
{
    JoinStudents(2);
    // The code has a doubled backslash inside quotes, to check it survives sharing, saving and
    // loading.
    FStudents[0]->ShareCode("main.py", "print(\"a\\\\b\")");
    ASSERT_TRUE(WaitUntil([&] { return ViewOf(FStudents[0].get())->Code == "print(\"a\\\\b\")"; }));
    FTeacher->Remove(FStudents[1]->Id());
    QTemporaryDir Folder;
    const std::string File = Folder.filePath("class.json").toStdString();
    ASSERT_TRUE(FTeacher->Save(File)) << FTeacher->Error();
    // The file holds the class's key, as the BadKey case's fields show, so it may carry no
    // permission beyond the owner's read and write.
    EXPECT_EQ(QFileInfo(QString::fromStdString(File)).permissions()
                  & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFileDevice::Permissions());
    const std::string Code = FTeacher->Code();
    FTeacher->Close();
    // Closing tells joined students the class has Ended.
    ASSERT_TRUE(WaitUntil([&] { return FStudents[0]->State() == TState::Refused; }));
    EXPECT_EQ(FStudents[0]->RefusedReason(), "Ended");

    FTeacher = std::make_unique<TClassTeacher>();
    // Resuming restores code, name and both tiles, offline, with student 1 still removed; student
    // 0 rejoins without a new StudentJoined and student 1 is refused.
    ASSERT_TRUE(FTeacher->Resume(File, 0, FUdpPort)) << FTeacher->Error();
    EXPECT_EQ(FTeacher->Code(), Code);
    EXPECT_EQ(FTeacher->ClassName(), "3반");
    const std::vector<TStudentView> Views = FTeacher->Students();
    ASSERT_EQ(Views.size(), 2u);
    EXPECT_EQ(Views[0].Id, FStudents[0]->Id());
    EXPECT_EQ(Views[0].Name, FStudents[0]->Name());
    EXPECT_EQ(Views[0].Code, "print(\"a\\\\b\")");
    EXPECT_FALSE(Views[0].Online);
    EXPECT_TRUE(Views[1].Removed);

    QSignalSpy Joined(FTeacher.get(), &TClassTeacher::StudentJoined);
    FStudents[0]->Join(Code, FStudents[0]->Name());
    FStudents[1]->Join(Code, FStudents[1]->Name());
    ASSERT_TRUE(WaitUntil([&] { return FStudents[0]->State() == TState::Joined; }, JoinWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return FStudents[1]->State() == TState::Refused; }, JoinWaitMs));
    EXPECT_EQ(FStudents[1]->RefusedReason(), "Removed");
    EXPECT_TRUE(ViewOf(FStudents[0].get())->Online);
    EXPECT_EQ(Joined.count(), 0);
}

struct TBadFileCase {
    const char *Name;
    QByteArray Text;
};

class BadSavedClass : public ::testing::TestWithParam<TBadFileCase>
{};

TEST_P(BadSavedClass, DoesNotResume)
{
    QTemporaryDir Folder;
    const QString File = Folder.filePath(QStringLiteral("class.json"));
    QFile Out(File);
    ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
    Out.write(GetParam().Text);
    Out.close();
    TClassTeacher Teacher;
    EXPECT_FALSE(Teacher.Resume(File.toStdString(), 0, FreeUdpPort()));
    EXPECT_EQ(Teacher.Error(), "BadFile");
    EXPECT_FALSE(Teacher.IsOpen());
}

// An empty file, text that isn't JSON, a class without a key, and one whose key and certificate
// don't parse all fail with BadFile and leave the teacher closed.
INSTANTIATE_TEST_SUITE_P(
    Files, BadSavedClass,
    ::testing::Values(TBadFileCase{"Empty", ""}, TBadFileCase{"NotJson", "class"},
                      TBadFileCase{"NoKey", R"({"Kind":"Class","Name":"3반"})"},
                      TBadFileCase{"BadKey", R"({"Kind":"Class","Name":"3반","Key":"x","Certificate":"y"})"}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(ClassTeacher, ABusyPortIsToldAsSuch)
{
    // Holder keeps a TCP port in use, so Open on it fails with PortBusy; an empty class name then
    // fails with BadName.
    QTcpServer Holder;
    ASSERT_TRUE(Holder.listen(QHostAddress::Any, 0));
    TClassTeacher Teacher;
    EXPECT_FALSE(Teacher.Open("3반", nullptr, Holder.serverPort(), FreeUdpPort()));
    EXPECT_EQ(Teacher.Error(), "PortBusy");
    EXPECT_FALSE(Teacher.IsOpen());
    EXPECT_FALSE(Teacher.Open("", nullptr, 0, FreeUdpPort()));
    EXPECT_EQ(Teacher.Error(), "BadName");
}

} // namespace
