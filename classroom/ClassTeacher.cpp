/*
 * Runs the teacher's end of a class: it listens on a TCP port for TLS connections from students
 * and on a shared UDP port for discovery queries, answering only those that carry its own code.
 * Each accepted connection becomes a TTeacherPeer whose frames are read by OnPeerBytes and routed
 * through HandleMessage, first to HandleHello until the peer is welcomed, then to
 * HandleStudentMessage, which updates the student's TStudentView tile. Tiles outlive connections:
 * a student who drops keeps its tile and resumes it by sending the same id, and Save and Resume
 * carry the tiles, key and settings across runs. Changes are told through StudentChanged at a
 * limited rate, the Housekeeping timer marks silent students offline, and Collect asks every
 * connected student for its program and writes each answer into its own folder.
 */
#include "classroom/ClassTeacher.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileDevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QUdpSocket>
#include <deque>
#include <functional>
#include <map>
#include <set>

#include "classroom/ClassCode.h"
#include "classroom/ClassDatagram.h"
#include "classroom/ClassFrame.h"
#include "classroom/ClassSocket.h"
#include "classroom/ClassText.h"
#include "classroom/LocalNetwork.h"
#include "core/Disk.h"
#include "core/JsonData.h"
#include "support/DebugTools.h"

namespace {

// A connection that has not said who it is within this time is dropped.
constexpr int HelloWithinMs = 10000;
// A student that does not read what it is sent is dropped before the teacher's memory fills.
constexpr qint64 MostUnsent = 8 * 1024 * 1024;
// Bounds of the texts of a student's tile that have no limit of their own.
constexpr int MaxShortText = 100;
// Longest program file name, in bytes, accepted from a student or a saved class.
constexpr int MaxCodeName = 255;
// StudentChanged is told at most this often per student.
constexpr int ChangedEveryMs = 100;
// Written into saved classes as "Version"; Resume checks Kind, the key and the name, but does not
// read this back.
constexpr int SavedVersion = 1;

// A server that hands over the accepted socket's descriptor, so that a peer whose address is not
// allowed is closed before any TLS is spoken.
class TDescriptorServer : public QTcpServer
{
public:
    // Must be set before listen: incomingConnection calls it unchecked for every accepted
    // connection.
    std::function<void(qintptr)> OnDescriptor;

protected:
    // The descriptor is handed on instead of going through QTcpServer's default handling, so no
    // socket is queued for nextPendingConnection.
    void incomingConnection(qintptr ADescriptor) override { OnDescriptor(ADescriptor); }
};

qint64 NowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// An address as people read it: an IPv4 address mapped into IPv6 as the IPv4 one.
std::string AddressText(const QHostAddress &AAddress)
{
    bool IsIPv4 = false;
    const quint32 IPv4 = AAddress.toIPv4Address(&IsIPv4);
    return (IsIPv4 ? QHostAddress(IPv4) : AAddress).toString().toStdString();
}

} // namespace

// One TLS connection of a student, from its first byte to its end.
struct TTeacherPeer {
    TClassSocket Socket;
    TClassFrame Reader;
    // The peer's address as AddressText writes it; the join rate limit in HandleHello is kept per
    // this text.
    std::string Address;
    // When the connection was accepted; CheckOffline drops the peer if no hello was welcomed
    // within HelloWithinMs of this.
    qint64 ConnectedMs = 0;
    // "" until its hello was welcomed.
    std::string Id;
    // Set once by DropPeer; the peer stays in Peers until a deferred erase, so raw pointers held
    // by its socket's handlers stay valid meanwhile.
    bool Gone = false;
};

// A Collect under way.
struct TCollectRun {
    bool Active = false;
    // The number of the current ask, raised by each Collect; a "Collected" answer counts only when
    // its Ask equals this, so late answers to an earlier run are ignored.
    int Ask = 0;
    std::string Folder;
    // The folder name each asked student's answer goes into.
    std::map<std::string, std::string> FolderOf;
    // Ids that were asked and have not answered yet; the run finishes as soon as this empties.
    std::set<std::string> Waiting;
    // Answers fully written to disk, reported by Collected next to Asked.
    int Came = 0;
    int Asked = 0;
    QTimer Deadline;
};

struct TTeacherState {
    std::string ClassName;
    std::string Error;
    // Certificate, private key and class code; null until Open or Resume succeeded.
    std::unique_ptr<TClassKey> Key;
    // Non-null exactly while the class is open, which is what IsOpen reports.
    std::unique_ptr<TDescriptorServer> Server;
    std::unique_ptr<QUdpSocket> Udp;
    QSslConfiguration Tls;
    // Whether new ids may join; students already on the list may come back either way.
    bool Joining = true;
    int MaxStudents = TClassLimits::DefaultMaxStudents;
    int OfflineAfterMs = TClassLimits::OfflineAfterMs;
    int JoinsPerAddress = TClassLimits::JoinsPerAddress;
    int JoinWindowMs = TClassLimits::JoinWindowMs;

    // The students in the order they joined; a deque keeps their addresses.
    std::deque<TStudentView> Students;
    // Student id to its position in Students; positions never shift, since students are only ever
    // appended or the whole list is replaced.
    std::map<std::string, size_t> IndexOf;
    // The output line each student's board is still writing, shown last on its tile.
    std::map<std::string, std::string> TailOf;
    // Connections, welcomed or not; gone ones are erased later by the step DropPeer schedules.
    std::vector<std::unique_ptr<TTeacherPeer>> Peers;
    // For each peer address, the times of its recent hellos, oldest first, for the join rate
    // limit.
    std::map<std::string, std::deque<qint64>> JoinsOf;

    // Ids whose change waits for ChangedTimer to be told.
    std::set<std::string> Changed;
    // When StudentChanged was last emitted for each id.
    std::map<std::string, qint64> ToldMs;
    QTimer ChangedTimer;
    QTimer Housekeeping;
    TCollectRun Collect;
};

TClassTeacher::TClassTeacher(QObject *AParent) : QObject(AParent), F(std::make_unique<TTeacherState>())
{
    // Single-shot, so each batch of held-back changes is flushed once; MarkChanged starts it again
    // when a new batch forms.
    F->ChangedTimer.setSingleShot(true);
    connect(&F->ChangedTimer, &QTimer::timeout, this, &TClassTeacher::FlushChanged);
    connect(&F->Housekeeping, &QTimer::timeout, this, &TClassTeacher::CheckOffline);
    F->Collect.Deadline.setSingleShot(true);
    connect(&F->Collect.Deadline, &QTimer::timeout, this, &TClassTeacher::FinishCollect);
}

// Nothing is told while going: whoever listened may be going too.
TClassTeacher::~TClassTeacher()
{
    blockSignals(true);
    // Close drops every connection while F and its sockets still exist.
    Close();
}

// Returns false with Error set to a reason key. On success the class starts with no students even
// if one was open before, and its code comes from the given key, or from a new one when none is
// given.
bool TClassTeacher::Open(const std::string &AClassName, std::unique_ptr<TClassKey> AKey, quint16 ATcpPort,
                         quint16 AUdpPort, const QHostAddress &ABind)
{
    if (IsOpen()) {
        F->Error = "AlreadyOpen";
        return false;
    }
    const std::string Name = TClassText::Trimmed(AClassName);
    if (!TClassText::IsValidName(Name)) {
        F->Error = "BadName";
        return false;
    }
    if (!AKey)
        AKey = TClassKey::Create();
    if (!AKey) {
        F->Error = "NoKey";
        return false;
    }
    F->ClassName = Name;
    F->Key = std::move(AKey);
    F->Students.clear();
    F->IndexOf.clear();
    F->TailOf.clear();
    return Listen(ATcpPort, AUdpPort, ABind);
}

bool TClassTeacher::Listen(quint16 ATcpPort, quint16 AUdpPort, const QHostAddress &ABind)
{
    // The teacher's certificate is what students check against the code; the peer verify mode asks
    // nothing of the student's side.
    F->Tls = QSslConfiguration::defaultConfiguration();
    F->Tls.setLocalCertificate(F->Key->Certificate());
    F->Tls.setPrivateKey(F->Key->Key());
    F->Tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    F->Tls.setProtocol(QSsl::TlsV1_2OrLater);

    auto Server = std::make_unique<TDescriptorServer>();
    Server->OnDescriptor = [this](qintptr ADescriptor) { OnConnection(ADescriptor); };
    // Port 0 lets the system pick one; TcpPort reads back which.
    if (!Server->listen(ABind, ATcpPort)) {
        F->Error = Server->serverError() == QAbstractSocket::AddressInUseError ? "PortBusy" : "NoNetwork";
        DebugOutput("TClassTeacher.Open - no TCP port: " + Server->errorString().toStdString());
        // The UDP socket is not made yet, so nothing is left half open.
        return false;
    }
    // Shared, so that the discovery port can be bound by the classes of more than one program on
    // a computer; every one of them answers only its own code.
    auto Udp = std::make_unique<QUdpSocket>();
    if (!Udp->bind(ABind, AUdpPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        F->Error = Udp->error() == QAbstractSocket::AddressInUseError ? "PortBusy" : "NoNetwork";
        DebugOutput("TClassTeacher.Open - no UDP port: " + Udp->errorString().toStdString());
        // Returning here destroys the TCP server just made through its local owner, so IsOpen
        // stays false.
        return false;
    }
    connect(Udp.get(), &QUdpSocket::readyRead, this, &TClassTeacher::OnDatagrams);
    F->Server = std::move(Server);
    F->Udp = std::move(Udp);
    // Checks four times per offline period, between 20 ms and 1 s apart: 30000 ms offline gives
    // 7500, clamped to 1000; 60 ms gives 15, raised to 20.
    F->Housekeeping.start(std::clamp(F->OfflineAfterMs / 4, 20, 1000));
    F->Error.clear();
    return true;
}

std::string TClassTeacher::Error() const
{
    return F->Error;
}

void TClassTeacher::Close()
{
    if (!IsOpen())
        return;
    // Bye goes to every welcomed connection before any is dropped; then every connection is
    // dropped with no reason, so no Refused is emitted for them.
    for (const auto &Peer : F->Peers)
        if (!Peer->Gone && !Peer->Id.empty())
            Send(Peer.get(), TClassFrame::Message("Bye"));
    for (const auto &Peer : F->Peers)
        DropPeer(Peer.get(), "");
    // The erase scheduled by each DropPeer then finds an empty list.
    F->Peers.clear();
    F->Server.reset();
    F->Udp.reset();
    F->Housekeeping.stop();
    // Ends a Collect under way, emitting Collected with what came so far.
    FinishCollect();
    const qint64 Now = NowMs();
    // Tiles stay with their code after closing, so Save still has them; only online ones are
    // marked offline and told.
    for (TStudentView &View : F->Students) {
        if (View.Online) {
            View.Online = false;
            View.LastSeenMs = Now;
            emit StudentLeft(QString::fromStdString(View.Id));
        }
    }
}

bool TClassTeacher::IsOpen() const
{
    return F->Server != nullptr;
}

std::string TClassTeacher::ClassName() const
{
    return F->ClassName;
}

std::string TClassTeacher::Code() const
{
    return F->Key ? F->Key->Code() : "";
}

quint16 TClassTeacher::TcpPort() const
{
    return F->Server ? F->Server->serverPort() : 0;
}

quint16 TClassTeacher::UdpPort() const
{
    return F->Udp ? F->Udp->localPort() : 0;
}

void TClassTeacher::SetJoining(bool AJoining)
{
    F->Joining = AJoining;
}

bool TClassTeacher::Joining() const
{
    return F->Joining;
}

void TClassTeacher::SetMaxStudents(int AMax)
{
    // Kept between 1 and TClassLimits::MostStudents; a value below the students already listed
    // only stops new joins, it removes no one.
    F->MaxStudents = std::clamp(AMax, 1, TClassLimits::MostStudents);
}

int TClassTeacher::MaxStudents() const
{
    return F->MaxStudents;
}

void TClassTeacher::SetOfflineAfterMs(int AMs)
{
    // At least 1 ms; the Housekeeping interval follows it only when the timer already runs,
    // otherwise Listen sets it.
    F->OfflineAfterMs = std::max(AMs, 1);
    if (F->Housekeeping.isActive())
        F->Housekeeping.start(std::clamp(F->OfflineAfterMs / 4, 20, 1000));
}

void TClassTeacher::SetJoinLimit(int AJoins, int AWindowMs)
{
    // Both at least 1, so every address may join at least once per window.
    F->JoinsPerAddress = std::max(AJoins, 1);
    F->JoinWindowMs = std::max(AWindowMs, 1);
}

std::vector<TStudentView> TClassTeacher::Students() const
{
    // A copy, so the caller may keep it while tiles change.
    return {F->Students.begin(), F->Students.end()};
}

const TStudentView *TClassTeacher::Student(const std::string &AId) const
{
    const auto Found = F->IndexOf.find(AId);
    // The pointer points into the deque, whose elements keep their addresses on push_back; it
    // stays valid until Resume replaces the list.
    return Found == F->IndexOf.end() ? nullptr : &F->Students[Found->second];
}

TStudentView *TClassTeacher::FindStudent(const std::string &AId)
{
    const auto Found = F->IndexOf.find(AId);
    return Found == F->IndexOf.end() ? nullptr : &F->Students[Found->second];
}

TTeacherPeer *TClassTeacher::PeerOf(const std::string &AId) const
{
    // A gone connection never matches; while a peer is not welcomed its Id is empty, so it matches
    // only an empty AId.
    for (const auto &Peer : F->Peers)
        if (!Peer->Gone && Peer->Id == AId)
            return Peer.get();
    return nullptr;
}

// The students a message goes to: one, or every one connected.
std::vector<TTeacherPeer *> TClassTeacher::PeersFor(const std::string &AId) const
{
    std::vector<TTeacherPeer *> Result;
    for (const auto &Peer : F->Peers)
        if (!Peer->Gone && !Peer->Id.empty() && (AId.empty() || Peer->Id == AId))
            Result.push_back(Peer.get());
    return Result;
}

int TClassTeacher::SendMessage(const std::string &AId, const std::string &AText)
{
    // Returns -1 when the text is too long or TClassText::Characters rejects it, otherwise how
    // many connections it was written to; an empty AId means every welcomed student, and 0 means
    // nobody was reached.
    if (AText.size() > static_cast<size_t>(TClassLimits::MaxMessage) || TClassText::Characters(AText) < 0)
        return -1;
    TJsonData Message = TClassFrame::Message("Message");
    Message.SetValues("Text", AText);
    const std::vector<TTeacherPeer *> Peers = PeersFor(AId);
    for (TTeacherPeer *Peer : Peers)
        Send(Peer, Message);
    return int(Peers.size());
}

int TClassTeacher::SendStarter(const std::string &AId, const std::string &AName, const std::string &AText)
{
    // Length limits are in bytes; a negative Characters count marks text that is not accepted.
    if (AText.size() > static_cast<size_t>(TClassLimits::MaxFile) || AName.size() > static_cast<size_t>(MaxCodeName)
        || TClassText::Characters(AText) < 0 || TClassText::Characters(AName) < 0)
        return -1;
    TJsonData Message = TClassFrame::Message("Starter");
    Message.SetValues("Name", AName);
    Message.SetValues("Text", AText);
    const std::vector<TTeacherPeer *> Peers = PeersFor(AId);
    for (TTeacherPeer *Peer : Peers)
        Send(Peer, Message);
    return int(Peers.size());
}

void TClassTeacher::Collect(const std::string &AFolder, int AWaitMs)
{
    // Starting a new run ends one under way first, which emits Collected for it.
    if (F->Collect.Active)
        FinishCollect();
    TCollectRun &Run = F->Collect;
    const std::string Class = TClassText::SafeFileName(F->ClassName, "class");
    const std::string Day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    std::string Root = AFolder;
    if (!Root.empty() && Root.back() != '/')
        Root += '/';
    // The run's folder is named after the class and the current date as yyyy-MM-dd, inside
    // AFolder.
    Run.Folder = FileInFolder(Root, Class + "_" + Day);
    Run.FolderOf.clear();
    Run.Waiting.clear();
    Run.Came = 0;
    Run.Asked = 0;
    // Raised before asking, so every Collected reply carrying an older number is ignored.
    Run.Ask += 1;
    Run.Active = true;
    // When the folder cannot be made, the run still finishes after this call returns, with
    // Collected reporting the root folder and 0 of 0.
    if (Run.Folder.empty() || !ForceDirectories(Run.Folder)) {
        DebugOutput("TClassTeacher.Collect - no folder in " + AFolder);
        F->Error = "NoFolder";
        Run.Folder = Root;
        // Deferred, so Collected is never emitted from within Collect itself.
        QTimer::singleShot(0, this, &TClassTeacher::FinishCollect);
        return;
    }
    // Folder names in the order of joining; names that one file system or another would take for
    // the same get " (2)", " (3)", ...
    std::set<QString> Taken;
    TJsonData Ask = TClassFrame::Message("Collect");
    Ask.SetIntegers("Ask", Run.Ask);
    for (const TStudentView &View : F->Students) {
        TTeacherPeer *Peer = PeerOf(View.Id);
        // Only students with a live connection who were not removed are asked; the others count
        // neither as asked nor as came.
        if (!Peer || View.Removed)
            continue;
        const std::string Base = TClassText::SafeFileName(View.Name, "student");
        std::string Name = Base;
        // Names compare case-folded: "Ann", "ann" and "ANN" become "Ann", "ann (2)" and "ANN (3)",
        // each keeping its own case.
        for (int Number = 2; Taken.count(QString::fromStdString(Name).toCaseFolded()); ++Number)
            Name = Base + " (" + std::to_string(Number) + ")";
        Taken.insert(QString::fromStdString(Name).toCaseFolded());
        Run.FolderOf[View.Id] = Name;
        Run.Waiting.insert(View.Id);
        Send(Peer, Ask);
    }
    Run.Asked = int(Run.Waiting.size());
    if (Run.Waiting.empty())
        QTimer::singleShot(0, this, &TClassTeacher::FinishCollect);
    else
        Run.Deadline.start(std::max(AWaitMs, 1));
}

void TClassTeacher::FinishCollect()
{
    TCollectRun &Run = F->Collect;
    // Only the first call per run emits Collected, with the folder, the answers written and the
    // students asked; later calls return at once.
    if (!Run.Active)
        return;
    Run.Active = false;
    Run.Deadline.stop();
    Run.Waiting.clear();
    emit Collected(QString::fromStdString(Run.Folder), Run.Came, Run.Asked);
}

// Writes one student's answer at once, so that what came is kept whatever happens later.
void TClassTeacher::WriteCollected(const std::string &AId, const TStudentView &AView)
{
    TCollectRun &Run = F->Collect;
    // Collect filled FolderOf for every asked id, and this runs only for an id it just took from
    // Waiting, so the entry already exists.
    const std::string Folder = FileInFolder(Run.Folder + "/", Run.FolderOf[AId]);
    const std::string FileName = TClassText::SafeFileName(AView.CodeName, "main.py");
    const std::string Path = Folder.empty() ? "" : FileInFolder(Folder + "/", FileName);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial program; Came counts only files fully written.
    QSaveFile File(QString::fromStdString(Path));
    if (Path.empty() || !ForceDirectories(Folder) || !File.open(QIODevice::WriteOnly)
        || File.write(AView.Code.data(), qint64(AView.Code.size())) != qint64(AView.Code.size()) || !File.commit()) {
        DebugOutput("TClassTeacher.Collect - could not write " + Path);
        return;
    }
    ++Run.Came;
}

void TClassTeacher::Remove(const std::string &AId)
{
    TStudentView *View = FindStudent(AId);
    if (!View)
        return;
    // The tile is kept and marked, so later hellos with this id are refused "Removed" and Save
    // keeps the mark; a live connection is told "Removed" before it is dropped.
    View->Removed = true;
    if (TTeacherPeer *Peer = PeerOf(AId)) {
        Send(Peer, TClassFrame::Message("Removed"));
        DropPeer(Peer, "");
    }
    if (View->Online) {
        View->Online = false;
        emit StudentLeft(QString::fromStdString(AId));
    }
    MarkChanged(AId);
}

// The saved class is a file of its own, not a message: Qt's JSON keeps its nested records exact.
bool TClassTeacher::Save(const std::string &AFile) const
{
    if (!F->Key) {
        F->Error = "NoClass";
        return false;
    }
    QJsonArray Students;
    for (const TStudentView &View : F->Students)
        Students.append(QJsonObject{{"Id", QString::fromStdString(View.Id)},
                                    {"Name", QString::fromStdString(View.Name)},
                                    {"CodeName", QString::fromStdString(View.CodeName)},
                                    {"Code", QString::fromStdString(View.Code)},
                                    {"Removed", View.Removed}});
    // The key and certificate are stored as PEM, so Resume restores the same key, from which Code
    // is read.
    const QJsonObject Class{{"Kind", "Class"},
                            {"Version", SavedVersion},
                            {"Name", QString::fromStdString(F->ClassName)},
                            {"Key", QString::fromStdString(F->Key->KeyPem())},
                            {"Certificate", QString::fromStdString(F->Key->CertificatePem())},
                            {"Joining", F->Joining},
                            {"MaxStudents", F->MaxStudents},
                            {"Students", Students}};
    const QByteArray Text = QJsonDocument(Class).toJson();
    // The key is secret: the file is the user's alone before anything is written into it.
    QSaveFile File(QString::fromStdString(AFile));
    // Permissions are set on the still-empty file right after opening, before the text holding the
    // key is written.
    if (!File.open(QIODevice::WriteOnly) || !File.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || File.write(Text) != Text.size() || !File.commit()) {
        DebugOutput("TClassTeacher.Save - could not write " + AFile + ": " + File.errorString().toStdString());
        F->Error = "NotSaved";
        return false;
    }
    F->Error.clear();
    return true;
}

// The class's state is replaced only once the kind, key and name checked out, so a file that fails
// those checks leaves the previous class as it was.
bool TClassTeacher::Resume(const std::string &AFile, quint16 ATcpPort, quint16 AUdpPort, const QHostAddress &ABind)
{
    if (IsOpen()) {
        F->Error = "AlreadyOpen";
        return false;
    }
    QFile File(QString::fromStdString(AFile));
    // A saved class holds the students' code, at most MostStudents programs of MaxFile each.
    const qint64 MostSaved = qint64(TClassLimits::MostStudents + 1) * TClassLimits::MaxFile * 2;
    if (!File.open(QIODevice::ReadOnly) || File.size() > MostSaved) {
        F->Error = "BadFile";
        return false;
    }
    // Text that is not a JSON object gives an empty object, which fails the Kind check below.
    const QJsonObject Class = QJsonDocument::fromJson(File.readAll()).object();
    std::unique_ptr<TClassKey> Key = TClassKey::FromPem(Class.value("Key").toString().toStdString(),
                                                        Class.value("Certificate").toString().toStdString());
    const std::string Name = Class.value("Name").toString().toStdString();
    if (Class.value("Kind").toString() != "Class" || !Key || !TClassText::IsValidName(Name)) {
        F->Error = "BadFile";
        return false;
    }
    std::deque<TStudentView> Students;
    std::map<std::string, size_t> IndexOf;
    for (const QJsonValue &Saved : Class.value("Students").toArray()) {
        const QJsonObject Student = Saved.toObject();
        TStudentView View;
        View.Id = Student.value("Id").toString().toStdString();
        View.Name = Student.value("Name").toString().toStdString();
        View.CodeName = Student.value("CodeName").toString().toStdString();
        View.Code = Student.value("Code").toString().toStdString();
        View.Removed = Student.value("Removed").toBool();
        // An entry with a bad or repeated id, a bad name, an oversized program or name, or past
        // MostStudents is skipped alone; the rest of the file still loads.
        if (!TClassText::IsValidId(View.Id) || IndexOf.count(View.Id) || !TClassText::IsValidName(View.Name)
            || View.Code.size() > size_t(TClassLimits::MaxFile) || View.CodeName.size() > size_t(MaxCodeName)
            || int(Students.size()) >= TClassLimits::MostStudents)
            continue;
        // Recorded before push_back, so it is the new element's position.
        IndexOf[View.Id] = Students.size();
        Students.push_back(std::move(View));
    }
    F->ClassName = Name;
    F->Key = std::move(Key);
    F->Students = std::move(Students);
    F->IndexOf = std::move(IndexOf);
    F->TailOf.clear();
    // A missing Joining reads as true; MaxStudents passes through SetMaxStudents' clamp.
    F->Joining = Class.value("Joining").toBool(true);
    SetMaxStudents(Class.value("MaxStudents").toInt(TClassLimits::DefaultMaxStudents));
    // If listening fails, the loaded class stays in place but is not open, with Error set by
    // Listen.
    return Listen(ATcpPort, AUdpPort, ABind);
}

void TClassTeacher::OnConnection(qintptr ADescriptor)
{
    // Runs for each accepted descriptor, before any TLS; a peer that is turned away here is never
    // added to Peers, so it is discarded when Peer goes out of scope at return.
    auto Peer = std::make_unique<TTeacherPeer>();
    auto *Socket = new QSslSocket(this);
    Peer->Socket.Adopt(Socket);
    // A descriptor that cannot be taken over ends here with no Refused.
    if (!Socket->setSocketDescriptor(ADescriptor))
        return;
    Peer->Address = AddressText(Socket->peerAddress());
    if (!TLocalNetwork::IsAllowedPeer(Socket->peerAddress())) {
        emit Refused(QString::fromStdString(Peer->Address), QStringLiteral("NotLocal"));
        return;
    }
    Peer->ConnectedMs = NowMs();
    TTeacherPeer *Raw = Peer.get();
    // The raw pointer in these handlers stays valid because Peers holds the peer until the
    // deferred erase after it is gone, and each handler checks Gone first.
    connect(Socket, &QSslSocket::readyRead, this, [this, Raw] { OnPeerBytes(Raw); });
    connect(Socket, &QSslSocket::disconnected, this, [this, Raw] { OnPeerGone(Raw); });
    connect(Socket, &QSslSocket::errorOccurred, this, [this, Raw] { OnPeerGone(Raw); });
    // The teacher asks no certificate of students, so TLS error reports on this side are ignored
    // and the handshake goes on.
    connect(Socket, qOverload<const QList<QSslError> &>(&QSslSocket::sslErrors), this,
            [Socket] { Socket->ignoreSslErrors(); });
    Socket->setSslConfiguration(F->Tls);
    // Bounds what Qt buffers for one student between reads at 256 KiB.
    Socket->setReadBufferSize(256 * 1024);
    // Added before the handshake starts; CheckOffline's hello deadline covers it from ConnectedMs
    // on.
    F->Peers.push_back(std::move(Peer));
    Socket->startServerEncryption();
}

void TClassTeacher::OnDatagrams()
{
    TJsonData Query;
    QHostAddress Sender;
    quint16 SenderPort = 0;
    // Each query whose normalized code equals this class's code gets the code, the TCP port and
    // the class name back at the sender's address and port; other queries are left to other
    // classes sharing the port.
    while (F->Udp && TClassDatagram::Next(*F->Udp, "ClassQuery", Query, Sender, SenderPort)) {
        if (TClassCode::Normalized(Query.Values("Code")) != Code())
            continue;
        TJsonData Answer = TClassFrame::Message("ClassHere");
        Answer.SetValues("Code", Code());
        Answer.SetIntegers("Port", TcpPort());
        Answer.SetValues("Name", F->ClassName);
        TClassDatagram::Send(*F->Udp, Answer, Sender, SenderPort);
    }
}

void TClassTeacher::OnPeerBytes(TTeacherPeer *APeer)
{
    if (APeer->Gone)
        return;
    APeer->Reader.Feed(APeer->Socket->readAll());
    // A framing fault drops the connection as "Oversized" or "WrongFrame" and nothing of this read
    // is handled.
    if (APeer->Reader.Fault()) {
        DropPeer(APeer, APeer->Reader.Oversized() ? "Oversized" : "WrongFrame");
        return;
    }
    TJsonData Message;
    // Messages are handled in order until none is whole or handling dropped the peer; anything
    // after that is not read.
    while (!APeer->Gone && APeer->Reader.Next(Message))
        HandleMessage(APeer, Message);
}

void TClassTeacher::OnPeerGone(TTeacherPeer *APeer)
{
    if (!APeer->Gone)
        DropPeer(APeer, "");
}

// Forgets the connection; the student's tile stays online until the time for offline passed, as
// a student who dropped is usually back within seconds.
void TClassTeacher::DropPeer(TTeacherPeer *APeer, const std::string &AReason)
{
    if (APeer->Gone)
        return;
    // Marked first, so every later DropPeer, Send and handler call on this peer returns at once.
    APeer->Gone = true;
    if (!AReason.empty())
        emit Refused(QString::fromStdString(APeer->Address), QString::fromStdString(AReason));
    APeer->Socket.Release(true);
    // A dropped student no longer counts as waiting; if it was the last one, the run ends right
    // after this call.
    if (F->Collect.Active && F->Collect.Waiting.erase(APeer->Id) && F->Collect.Waiting.empty())
        QTimer::singleShot(0, this, &TClassTeacher::FinishCollect);
    // The erase is deferred because callers may be iterating Peers or running inside this socket's
    // own signal.
    QTimer::singleShot(0, this, [this] { std::erase_if(F->Peers, [](const auto &APeer) { return APeer->Gone; }); });
}

void TClassTeacher::Send(TTeacherPeer *APeer, const TJsonData &AMessage)
{
    if (APeer->Gone)
        return;
    // More than MostUnsent (8 MiB) still queued means the student is not reading; it is dropped
    // instead of being sent more.
    if (APeer->Socket->bytesToWrite() > MostUnsent) {
        DropPeer(APeer, "NotReading");
        return;
    }
    APeer->Socket->write(TClassFrame::Pack(AMessage));
}

void TClassTeacher::Refuse(TTeacherPeer *APeer, const std::string &AReason)
{
    // The Refused frame is written before the drop, and DropPeer also emits Refused with the
    // address and reason on the teacher's side.
    TJsonData Message = TClassFrame::Message("Refused");
    Message.SetValues("Reason", AReason);
    Send(APeer, Message);
    DropPeer(APeer, AReason);
}

void TClassTeacher::HandleMessage(TTeacherPeer *APeer, const TJsonData &AMessage)
{
    const std::string Kind = AMessage.Values("Kind");
    // Until a hello is welcomed, Id is empty and only a Hello is accepted; any other kind drops
    // the connection.
    if (APeer->Id.empty()) {
        if (Kind == "Hello")
            HandleHello(APeer, AMessage);
        else
            DropPeer(APeer, "WrongFrame");
        return;
    }
    TStudentView *View = FindStudent(APeer->Id);
    // A message from a peer with no tile is ignored.
    if (!View)
        return;
    // Any message counts as a sign of life and brings the tile back online; StudentChanged is
    // marked here only if it was offline, otherwise the handler marks it.
    const bool WasOnline = View->Online;
    View->LastSeenMs = NowMs();
    View->Online = true;
    if (Kind == "Ping") {
        Send(APeer, TClassFrame::Message("Pong"));
    } else if (Kind == "Bye") {
        // A goodbye marks the tile offline at once instead of waiting out OfflineAfterMs.
        View->Online = false;
        DropPeer(APeer, "");
        emit StudentLeft(QString::fromStdString(View->Id));
        MarkChanged(View->Id);
        return;
    } else {
        HandleStudentMessage(APeer, *View, AMessage);
    }
    if (!WasOnline)
        MarkChanged(View->Id);
}

void TClassTeacher::HandleHello(TTeacherPeer *APeer, const TJsonData &AMessage)
{
    const std::string Id = AMessage.Values("Id");
    const std::string Name = AMessage.Values("Name");
    const qint64 Now = NowMs();
    std::deque<qint64> &Joins = F->JoinsOf[APeer->Address];
    // The rate limit runs first and counts every accepted hello, even one refused later for a bad
    // id or name. With 3 joins per 60000 ms, hellos at 0, 10 and 20 s pass, one at 30 s is refused
    // and not counted, and at 61 s the one from 0 s has aged out, so it passes.
    while (!Joins.empty() && Now - Joins.front() >= F->JoinWindowMs)
        Joins.pop_front();
    if (int(Joins.size()) >= F->JoinsPerAddress) {
        Refuse(APeer, "RateLimited");
        return;
    }
    Joins.push_back(Now);
    if (!TClassText::IsValidId(Id)) {
        Refuse(APeer, "WrongFrame");
        return;
    }
    if (!TClassText::IsValidName(Name)) {
        Refuse(APeer, "BadName");
        return;
    }
    // A known id skips the Closed and Full checks, so students already on the list can always come
    // back unless removed.
    TStudentView *View = FindStudent(Id);
    if (View && View->Removed) {
        Refuse(APeer, "Removed");
        return;
    }
    if (!View) {
        if (!F->Joining) {
            Refuse(APeer, "Closed");
            return;
        }
        // Every tile not removed counts toward Full, offline ones included.
        const auto Joined = std::count_if(F->Students.begin(), F->Students.end(),
                                          [](const TStudentView &AView) { return !AView.Removed; });
        if (Joined >= F->MaxStudents) {
            Refuse(APeer, "Full");
            return;
        }
    }
    // A student who comes back while its old connection still seems alive takes over.
    if (TTeacherPeer *Old = PeerOf(Id))
        DropPeer(Old, "");
    const bool IsNew = View == nullptr;
    if (IsNew) {
        F->IndexOf[Id] = F->Students.size();
        F->Students.push_back(TStudentView{});
        View = &F->Students.back();
        View->Id = Id;
    }
    // Name and address follow the latest hello, so a student may come back under a new name.
    View->Name = Name;
    View->Address = APeer->Address;
    View->Online = true;
    View->LastSeenMs = Now;
    APeer->Id = Id;
    TJsonData Welcome = TClassFrame::Message("Welcome");
    Welcome.SetValues("Class", F->ClassName);
    Send(APeer, Welcome);
    // StudentJoined is emitted only for a new tile; a resume is told through StudentChanged alone.
    if (IsNew)
        emit StudentJoined(QString::fromStdString(Id));
    MarkChanged(Id);
}

void TClassTeacher::HandleStudentMessage(TTeacherPeer *APeer, TStudentView &AView, const TJsonData &AMessage)
{
    const std::string Kind = AMessage.Values("Kind");
    // Each State replaces the whole board and run state; the error fields are cleared when
    // HasError is false, and a negative ErrorLine reads as 0.
    if (Kind == "State") {
        AView.BoardConnected = TClassFrame::BooleanOf(AMessage, "Board");
        AView.BoardType = TClassText::Cut(AMessage.Values("BoardType"), MaxShortText);
        AView.BoardVersion = TClassText::Cut(AMessage.Values("BoardVersion"), MaxShortText);
        AView.BoardPort = TClassText::Cut(AMessage.Values("BoardPort"), MaxShortText);
        AView.BoardVirtual = TClassFrame::BooleanOf(AMessage, "BoardVirtual");
        AView.Running = TClassFrame::BooleanOf(AMessage, "Running");
        AView.HasError = TClassFrame::BooleanOf(AMessage, "HasError");
        AView.ErrorName = AView.HasError ? TClassText::Cut(AMessage.Values("ErrorName"), MaxShortText) : "";
        AView.ErrorMessage =
            AView.HasError ? TClassText::Cut(AMessage.Values("ErrorMessage"), TClassLimits::MaxMessage) : "";
        AView.ErrorLine = AView.HasError ? std::max(TClassFrame::IntegerOf(AMessage, "ErrorLine"), 0) : 0;
        MarkChanged(AView.Id);
    } else if (Kind == "Output") {
        // Count tells whether Lines holds any line at all, since an empty Lines with Count 1 is
        // one empty line.
        AddOutput(AView, AMessage.Values("Lines"), TClassFrame::IntegerOf(AMessage, "Count") > 0,
                  AMessage.Values("Tail"));
        MarkChanged(AView.Id);
    } else if (Kind == "Code" || Kind == "Collected") {
        const std::string Name = AMessage.Values("Name");
        const std::string Text = AMessage.Values("Text");
        // An oversized program or name drops the connection rather than being cut.
        if (Text.size() > size_t(TClassLimits::MaxFile) || Name.size() > size_t(MaxCodeName)) {
            DropPeer(APeer, "Oversized");
            return;
        }
        AView.CodeName = Name;
        AView.Code = Text;
        MarkChanged(AView.Id);
        TCollectRun &Run = F->Collect;
        // A Collected answer updates the tile's code either way, but is written out only when it
        // carries the current Ask and its id is still waiting; erase returning 0 keeps a second
        // answer from being written twice.
        if (Kind == "Collected" && Run.Active && TClassFrame::IntegerOf(AMessage, "Ask") == Run.Ask
            && Run.Waiting.erase(AView.Id)) {
            WriteCollected(AView.Id, AView);
            if (Run.Waiting.empty())
                FinishCollect();
        }
    }
}

// Lines that came whole, then the line the board is still writing, which the next batch replaces.
void TClassTeacher::AddOutput(TStudentView &AView, const std::string &ALines, bool AHasLines, const std::string &ATail)
{
    // The previous tail was pushed as the last line, so it is removed before the batch: with
    // Output [x, "ab"] and tail "ab", Lines "abc\nd" and Tail "e" give [x, "abc", "d", "e"].
    std::string &Tail = F->TailOf[AView.Id];
    if (!Tail.empty() && !AView.Output.empty())
        AView.Output.pop_back();
    size_t Start = 0;
    // Start <= size lets a last line with no newline after it, or an empty Lines, still give one
    // line.
    while (AHasLines && Start <= ALines.size()) {
        size_t End = ALines.find('\n', Start);
        if (End == std::string::npos)
            End = ALines.size();
        AView.Output.push_back(TClassText::Cut(ALines.substr(Start, End - Start), TClassLimits::MaxOutputLine));
        // Only the last KeptOutputLines lines are kept, the oldest dropped first.
        if (AView.Output.size() > size_t(TClassLimits::KeptOutputLines))
            AView.Output.pop_front();
        Start = End + 1;
    }
    Tail = TClassText::Cut(ATail, TClassLimits::MaxOutputLine);
    // An empty tail adds no line, so the next batch pops nothing.
    if (!Tail.empty()) {
        AView.Output.push_back(Tail);
        if (AView.Output.size() > size_t(TClassLimits::KeptOutputLines))
            AView.Output.pop_front();
    }
}

void TClassTeacher::MarkChanged(const std::string &AId)
{
    const qint64 Now = NowMs();
    // Tells at once when nothing waits for this id and at least ChangedEveryMs passed since it was
    // last told; otherwise the id waits. A change at 0 ms is told at once; one at 30 ms waits, and
    // the timer it starts tells it at 130 ms. All ids share one timer.
    if (!F->Changed.count(AId) && Now - F->ToldMs[AId] >= ChangedEveryMs) {
        F->ToldMs[AId] = Now;
        emit StudentChanged(QString::fromStdString(AId));
        return;
    }
    F->Changed.insert(AId);
    if (!F->ChangedTimer.isActive())
        F->ChangedTimer.start(ChangedEveryMs);
}

void TClassTeacher::FlushChanged()
{
    // The set is taken before emitting, so a MarkChanged made by a listener starts a new batch;
    // clear leaves the moved-from set certainly empty.
    const std::set<std::string> Changed = std::move(F->Changed);
    F->Changed.clear();
    const qint64 Now = NowMs();
    for (const std::string &Id : Changed) {
        F->ToldMs[Id] = Now;
        emit StudentChanged(QString::fromStdString(Id));
    }
}

// Students silent for too long show offline and lose their connection; connections that never
// said hello are dropped.
void TClassTeacher::CheckOffline()
{
    const qint64 Now = NowMs();
    for (const auto &Peer : F->Peers)
        if (!Peer->Gone && Peer->Id.empty() && Now - Peer->ConnectedMs > HelloWithinMs)
            DropPeer(Peer.get(), "WrongFrame");
    for (TStudentView &View : F->Students) {
        // A tile goes offline only after OfflineAfterMs without any message; pings keep a
        // connected student online.
        if (!View.Online || Now - View.LastSeenMs < F->OfflineAfterMs)
            continue;
        View.Online = false;
        // The connection is dropped too, so a student who comes back has to say hello again.
        if (TTeacherPeer *Peer = PeerOf(View.Id))
            DropPeer(Peer, "");
        emit StudentLeft(QString::fromStdString(View.Id));
        MarkChanged(View.Id);
    }
}
