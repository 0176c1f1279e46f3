#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TJsonData;
struct TStudentState;
struct TStudentTry;

// The student's side of a class: it only connects out. It finds the teacher by a broadcast query
// carrying the code (or at a typed address), and talks to it only once the teacher's certificate
// matched the code. While joined it shares the board, the program's state, its error, output and
// code; after a drop it reconnects by itself and resumes with the same id.
class TClassStudent : public QObject
{
    Q_OBJECT

public:
    enum class TState { Idle, Searching, Connecting, Joined, Reconnecting, Refused };

    explicit TClassStudent(QObject *AParent = nullptr);
    ~TClassStudent() override;

    TState State() const;
    std::string ClassName() const;
    // The normalized code of the last join.
    std::string Code() const;
    std::string Name() const;
    // The random id made at the first join; the caller keeps it and gives it back with SetId so
    // that the teacher resumes the same tile.
    std::string Id() const;
    void SetId(const std::string &AId);
    // The reason key of the last refusal; "" when none.
    std::string RefusedReason() const;

    // Finds the teacher by broadcast and joins. Refused (with the reason key) for "BadCode",
    // "BadName", "NoAnswer" (nothing answered: ask for the address), "NotTheTeacher" (no answering
    // peer's certificate matched the code), "TwoTeachers" (two peers with different certificates
    // matched), or the teacher's own refusals: "Full", "Closed", "Removed", "RateLimited".
    void Join(const std::string &ACode, const std::string &AName);
    // Joins at the typed address, as the teacher's screen shows it: "host:port" connects there
    // at once; a bare "host" asks that host alone where its class listens (a query on the
    // discovery port). Refused "NotLocal" when the address is not an allowed peer, "BadAddress"
    // when it does not read, "NoAnswer" or "NoConnection" when nothing answers there, and as Join.
    void JoinAt(const std::string &ACode, const std::string &AName, const std::string &AAddress);
    // Says goodbye, closes, and goes Idle; nothing is kept for sharing after it.
    void Leave();

    // Where discovery queries go instead of the broadcast addresses of this computer (tests use
    // 127.255.255.255 and a port of their own).
    void SetDiscoveryTargets(const std::vector<QHostAddress> &ATargets, quint16 APort);
    // The local address the student's sockets are bound to.
    void SetLocalAddress(const QHostAddress &AAddress);
    // Overrides for tests.
    void SetPingEveryMs(int AMs);

    // What is shared with the teacher: sent only while joined, kept while reconnecting so that the
    // teacher has the latest on resume; ignored before the first join.
    void ShareBoard(bool AConnected, const std::string &AType, const std::string &AVersion, const std::string &APort,
                    bool AVirtual);
    void ShareRunning(bool ARunning);
    void ShareError(const std::string &AErrorName, const std::string &AMessage, int ALine);
    void ClearError();
    // The board's text in pieces, split into lines, each cut at TClassLimits::MaxOutputLine, sent
    // in batches.
    void ShareOutput(const std::string &AText);
    // A program over TClassLimits::MaxFile is not shared (false); the latest is sent, coalesced.
    bool ShareCode(const std::string &AName, const std::string &AText);

signals:
    void StateChanged();
    void Joined(QString AClassName);
    // Also "Ended" when the teacher closed the class; a removal tells Removed as well.
    void Refused(QString AReason);
    void MessageArrived(QString AText);
    void StarterArrived(QString AName, QString AText);
    void Removed();

private:
    bool Prepare(const std::string &ACode, const std::string &AName);
    void StartDiscovery();
    void SendQuery();
    void OnDatagrams();
    void EndDiscovery();
    void ConnectTo(const std::vector<std::pair<QHostAddress, quint16>> &ATeachers);
    void OnTryEncrypted(TStudentTry *ATry);
    void OnTryFailed(TStudentTry *ATry);
    void CheckTries();
    void DecideTries();
    void OnBytes();
    void OnDropped();
    void HandleMessage(const TJsonData &AMessage);
    void Send(const TJsonData &AMessage);
    void StateChangedHere();
    void SendState();
    void FlushOutput();
    void FlushCode();
    void Ping();
    void ScheduleReconnect();
    void Reconnect();
    void SetState(TState AState);
    void RefuseWith(const std::string &AReason);
    void StopAll(bool AFlush);

    std::unique_ptr<TStudentState> F;
};
