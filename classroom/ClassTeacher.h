#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "classroom/ClassKey.h"
#include "classroom/ClassLimits.h"
#include "classroom/StudentView.h"

class TJsonData;
struct TTeacherPeer;
struct TTeacherState;

// The teacher's side of a class: the only side that listens, on one TLS server and one UDP
// socket for discovery, and only while the class is open. It keeps a view of every student who
// joined (their board, program, error, output and code), sends messages and starter code, collects
// everyone's code into a folder, and saves the class so that it resumes with the same code.
// Nothing of one student is ever sent to another.
class TClassTeacher : public QObject
{
    Q_OBJECT

public:
    explicit TClassTeacher(QObject *AParent = nullptr);
    ~TClassTeacher() override;

    // Opens the class on the ports (0: any free TCP port) with AKey, or a fresh key when none.
    // False with Error() set when it cannot: "AlreadyOpen", "BadName", "NoKey", "PortBusy",
    // "NoNetwork" (no socket could be made or bound for another reason).
    bool Open(const std::string &AClassName, std::unique_ptr<TClassKey> AKey = {}, quint16 ATcpPort = 0,
              quint16 AUdpPort = TClassLimits::DiscoveryPort, const QHostAddress &ABind = QHostAddress::Any);
    // The reason key of the last failure of Open, Resume or Save ("NoClass", "NotSaved",
    // "BadFile" besides those of Open); "" after a success.
    std::string Error() const;
    // Says goodbye to every student and stops listening; the students' views stay.
    void Close();
    bool IsOpen() const;

    std::string ClassName() const;
    // The 9-character code (TClassCode::Shown gives its shown form); "" before a class was opened.
    std::string Code() const;
    quint16 TcpPort() const;
    quint16 UdpPort() const;

    // Closed joining refuses new students ("Closed"); known ids still resume.
    void SetJoining(bool AJoining);
    bool Joining() const;
    // Clamped to 1 .. TClassLimits::MostStudents; new students beyond it are refused ("Full").
    void SetMaxStudents(int AMax);
    int MaxStudents() const;

    // Overrides of the limits for tests.
    void SetOfflineAfterMs(int AMs);
    void SetJoinLimit(int AJoins, int AWindowMs);

    // Every student who joined (removed ones included, marked), in the order they joined.
    std::vector<TStudentView> Students() const;
    // nullptr for an unknown id; valid until the next event is handled.
    const TStudentView *Student(const std::string &AId) const;

    // To one student, or to every online student when AId is ""; answers how many it went to, or
    // -1 when the text is over its limit (TClassLimits::MaxMessage, MaxFile for starter code, a
    // name over MaxName).
    int SendMessage(const std::string &AId, const std::string &AText);
    int SendStarter(const std::string &AId, const std::string &AName, const std::string &AText);

    // Asks every online student for their current code; each answer is written at once into
    // AFolder/<class>_<yyyy-MM-dd>/<name>/<code name or main.py>, names made safe for every file
    // system and kept inside AFolder. Collected tells the folder and the counts once all answered
    // or AWaitMs passed; a Collect before the last ended ends that one first. When the folder
    // cannot be made, Collected tells AFolder with nothing asked and Error() is "NoFolder".
    void Collect(const std::string &AFolder, int AWaitMs = 3000);

    // Tells the student they were removed, drops them, and refuses their id from then on.
    void Remove(const std::string &AId);

    // The class (name, key and certificate, the students with their ids, names and last code) as
    // JSON, written to a temporary file then renamed, readable by this user only.
    bool Save(const std::string &AFile) const;
    // Opens the class saved in AFile with its code; the students show offline until they come
    // back. Error() "BadFile" when the file does not read as a saved class.
    bool Resume(const std::string &AFile, quint16 ATcpPort = 0, quint16 AUdpPort = TClassLimits::DiscoveryPort,
                const QHostAddress &ABind = QHostAddress::Any);

signals:
    void StudentJoined(QString AId);
    // Anything on the student's tile changed; told at most about every 100 ms per student, and
    // within a second of the change.
    void StudentChanged(QString AId);
    // The student went offline.
    void StudentLeft(QString AId);
    void Collected(QString AFolder, int ACame, int AAsked);
    // A peer refused or dropped, with the reason key: "WrongFrame", "Oversized", "RateLimited",
    // "Full", "Closed", "Removed", "BadName", "NotLocal", "NotReading" (what it was sent piled up).
    void Refused(QString AAddress, QString AReason);

private:
    void OnConnection(qintptr ADescriptor);
    void OnDatagrams();
    void OnPeerBytes(TTeacherPeer *APeer);
    void OnPeerGone(TTeacherPeer *APeer);
    void HandleMessage(TTeacherPeer *APeer, const TJsonData &AMessage);
    void HandleHello(TTeacherPeer *APeer, const TJsonData &AMessage);
    void HandleStudentMessage(TTeacherPeer *APeer, TStudentView &AView, const TJsonData &AMessage);
    void AddOutput(TStudentView &AView, const std::string &ALines, bool AHasLines, const std::string &ATail);
    void WriteCollected(const std::string &AId, const TStudentView &AView);
    void Refuse(TTeacherPeer *APeer, const std::string &AReason);
    void DropPeer(TTeacherPeer *APeer, const std::string &AReason);
    void Send(TTeacherPeer *APeer, const TJsonData &AMessage);
    void MarkChanged(const std::string &AId);
    void FlushChanged();
    void CheckOffline();
    void FinishCollect();
    bool Listen(quint16 ATcpPort, quint16 AUdpPort, const QHostAddress &ABind);
    TStudentView *FindStudent(const std::string &AId);
    TTeacherPeer *PeerOf(const std::string &AId) const;
    std::vector<TTeacherPeer *> PeersFor(const std::string &AId) const;

    std::unique_ptr<TTeacherState> F;
};
