/*
 * The student side of a class: finding a teacher, checking it, staying connected and sharing the
 * student's work. Join sends ClassQuery datagrams (JoinAt may give an address instead), gathers
 * ClassHere answers that carry the same code, and ConnectTo opens a TLS try to each answer. Only a
 * peer whose certificate matches the code is kept; Hello then waits for Welcome. Once joined,
 * board state, output and code are batched by single-shot timers. Pings watch for silence, and a
 * drop leads to reconnects with a growing, randomised wait. Prepare, Leave and RefuseWith all
 * clear the state through StopAll.
 */
#include "classroom/ClassStudent.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <deque>

#include "classroom/ClassCode.h"
#include "classroom/ClassDatagram.h"
#include "classroom/ClassFrame.h"
#include "classroom/ClassLimits.h"
#include "classroom/ClassSocket.h"
#include "classroom/ClassText.h"
#include "classroom/LocalNetwork.h"
#include "classroom/StudentView.h"
#include "core/JsonData.h"
#include "platform/DatagramSocket.h"

namespace {

// How long one attempt to reach and check a teacher may take.
constexpr int ConnectWithinMs = 5000;
// The teacher is taken for gone when nothing came for this many ping periods.
constexpr int SilentPings = 3;
// The reconnect wait starts here and doubles with each scheduled reconnect, up to
// LongestBackoffMs.
constexpr int FirstBackoffMs = 1000;
constexpr int LongestBackoffMs = 30000;
// Output is sent in batches, code a moment after the last change.
constexpr int OutputEveryMs = 150;
constexpr int CodeAfterMs = 200;
// The shared file name is cut to this many characters.
constexpr int MaxCodeName = 200;
constexpr int MaxReason = 32;

qint64 NowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A reason key as the teacher gave it, when it is one: short, letters and digits only.
std::string ReasonKey(const std::string &AReason)
{
    // Anything that is not a short key of letters and digits becomes "Refused". For example,
    // "Full" is kept, while "class full!" becomes "Refused".
    if (AReason.empty() || AReason.size() > size_t(MaxReason))
        return "Refused";
    for (const char Char : AReason)
        if (!std::isalnum(static_cast<unsigned char>(Char)))
            return "Refused";
    return AReason;
}

// "host", "host:port", "[v6]:port" or a bare IPv6 address; false when it does not read.
bool ReadAddress(const std::string &AText, QHostAddress &AAddress, quint16 &APort)
{
    QString Text = QString::fromStdString(TClassText::Trimmed(AText));
    QString Port;
    if (Text.startsWith(QLatin1Char('['))) {
        const qsizetype Close = Text.indexOf(QLatin1Char(']'));
        if (Close < 0)
            return false;
        const QString Rest = Text.mid(Close + 1);
        if (!Rest.isEmpty() && !Rest.startsWith(QLatin1Char(':')))
            return false;
        Port = Rest.mid(1);
        Text = Text.mid(1, Close - 1);
        // "[v6]:" with nothing after the colon fails, while "[v6]" alone gives port 0.
        if (Rest.startsWith(QLatin1Char(':')) && Port.isEmpty())
            return false;
    } else if (Text.count(QLatin1Char(':')) == 1) {
        // "host:" leaves an empty port and fails.
        Port = Text.section(QLatin1Char(':'), 1);
        Text = Text.section(QLatin1Char(':'), 0, 0);
        if (Port.isEmpty())
            return false;
    }
    // Port 0 means that none was given; JoinAt then runs discovery at that address.
    APort = 0;
    if (!Port.isEmpty()) {
        bool Number = false;
        const uint Value = Port.toUInt(&Number);
        // "0", "70000" and "4a" are all refused.
        if (!Number || Value == 0 || Value > 65535)
            return false;
        APort = quint16(Value);
    }
    return AAddress.setAddress(Text);
}

} // namespace

// One attempt to reach a teacher that answered: its certificate is checked before anything else.
struct TStudentTry {
    // Done is set on success and on failure alike, and Matched only when the certificate fits the
    // code. Certificate is kept even on a mismatch, so DecideTries can tell a wrong teacher from
    // no connection and compare two matches.
    TClassSocket Socket;
    QHostAddress Address;
    quint16 Port = 0;
    bool Done = false;
    bool Matched = false;
    QByteArray Certificate;
};

// All of the student's changing state sits behind F. Its timers live here and are wired once in
// the constructor.
struct TStudentState {
    TClassStudent::TState State = TClassStudent::TState::Idle;
    std::string Code;
    std::string Name;
    std::string Id;
    std::string ClassName;
    std::string Reason;

    // Targets replace the broadcast addresses only when HasTargets is set by SetDiscoveryTargets.
    std::vector<QHostAddress> Targets;
    quint16 TargetPort = TClassLimits::DiscoveryPort;
    bool HasTargets = false;
    // A null Local means any interface, both for the UDP socket and for the TLS tries.
    QHostAddress Local;
    int PingEveryMs = TClassLimits::PingEveryMs;

    // Discovery: where the queries go, and the teachers that answered.
    std::vector<QHostAddress> QueryTo;
    quint16 QueryPort = TClassLimits::DiscoveryPort;
    std::unique_ptr<QUdpSocket> Udp;
    int QueriesSent = 0;
    QTimer QueryTimer;
    QTimer DiscoveryEnd;
    std::vector<std::pair<QHostAddress, quint16>> Answers;
    // Whether the teacher was found by a query, so that a reconnect may ask again.
    bool ByDiscovery = false;

    std::vector<std::unique_ptr<TStudentTry>> Tries;
    QTimer TryDeadline;

    TClassSocket Socket;
    TClassFrame Reader;
    QHostAddress TeacherAddress;
    quint16 TeacherPort = 0;
    bool Welcomed = false;
    // Set on every read of the stream; Ping compares it with now to notice silence.
    qint64 LastHeardMs = 0;
    QTimer PingTimer;

    QTimer ReconnectTimer;
    int BackoffMs = FirstBackoffMs;
    // When set, the next Reconnect runs discovery again instead of calling the last teacher's
    // address.
    bool Rediscover = false;

    // What is shared: the student's own tile as the teacher will see it, and the output lines not
    // sent yet with the line the board is still writing.
    bool Sharing = false;
    TStudentView Shared;
    QTimer StateTimer;
    // At most KeptOutputLines complete lines wait here between flushes. Partial is the line still
    // being written, without its newline.
    std::deque<std::string> Lines;
    std::string Partial;
    // Set whenever output came, even if only Partial grew, so that FlushOutput sends a changed
    // tail with no complete line.
    bool TailChanged = false;
    QTimer OutputTimer;
    QTimer CodeTimer;
};

// QueryTimer repeats; every other timer is single-shot and is restarted where needed.
TClassStudent::TClassStudent(QObject *AParent) : QObject(AParent), F(std::make_unique<TStudentState>())
{
    connect(&F->QueryTimer, &QTimer::timeout, this, &TClassStudent::SendQuery);
    F->DiscoveryEnd.setSingleShot(true);
    connect(&F->DiscoveryEnd, &QTimer::timeout, this, &TClassStudent::EndDiscovery);
    F->TryDeadline.setSingleShot(true);
    connect(&F->TryDeadline, &QTimer::timeout, this, &TClassStudent::DecideTries);
    connect(&F->PingTimer, &QTimer::timeout, this, &TClassStudent::Ping);
    F->ReconnectTimer.setSingleShot(true);
    connect(&F->ReconnectTimer, &QTimer::timeout, this, &TClassStudent::Reconnect);
    F->StateTimer.setSingleShot(true);
    connect(&F->StateTimer, &QTimer::timeout, this, &TClassStudent::SendState);
    F->OutputTimer.setSingleShot(true);
    connect(&F->OutputTimer, &QTimer::timeout, this, &TClassStudent::FlushOutput);
    F->CodeTimer.setSingleShot(true);
    connect(&F->CodeTimer, &QTimer::timeout, this, &TClassStudent::FlushCode);
}

// Nothing is told while going: whoever listened may be going too.
TClassStudent::~TClassStudent()
{
    // Leave still writes Bye. StopAll(true) takes the socket from this object, so the goodbye can
    // leave after the student is gone.
    blockSignals(true);
    Leave();
}

TClassStudent::TState TClassStudent::State() const
{
    return F->State;
}

std::string TClassStudent::ClassName() const
{
    return F->ClassName;
}

std::string TClassStudent::Code() const
{
    return F->Code;
}

std::string TClassStudent::Name() const
{
    return F->Name;
}

std::string TClassStudent::Id() const
{
    return F->Id;
}

void TClassStudent::SetId(const std::string &AId)
{
    // An invalid id is ignored, and the one held before stays.
    if (TClassText::IsValidId(AId))
        F->Id = AId;
}

std::string TClassStudent::RefusedReason() const
{
    return F->Reason;
}

bool TClassStudent::Prepare(const std::string &ACode, const std::string &AName)
{
    // Any earlier discovery, try or connection ends here. The reason and backoff are reset, so
    // nothing from an old attempt carries over.
    StopAll(true);
    F->Code = TClassCode::Normalized(ACode);
    F->Name = TClassText::Trimmed(AName);
    F->Reason.clear();
    F->BackoffMs = FirstBackoffMs;
    F->Rediscover = false;
    if (F->Code.empty()) {
        RefuseWith("BadCode");
        return false;
    }
    if (!TClassText::IsValidName(F->Name)) {
        RefuseWith("BadName");
        return false;
    }
    // An id already held (from SetId or an earlier join) is kept; a new one is made only when none
    // exists.
    if (F->Id.empty())
        F->Id = TClassText::NewId();
    // Sharing starts before joining, so changes made while searching are stored in Shared and sent
    // on Welcome.
    F->Sharing = true;
    return true;
}

void TClassStudent::Join(const std::string &ACode, const std::string &AName)
{
    if (!Prepare(ACode, AName))
        return;
    // Without explicit targets the queries are broadcast on every address TLocalNetwork gives.
    F->QueryTo = F->HasTargets ? F->Targets : TLocalNetwork::BroadcastAddresses();
    F->QueryPort = F->TargetPort;
    F->ByDiscovery = true;
    StartDiscovery();
}

void TClassStudent::JoinAt(const std::string &ACode, const std::string &AName, const std::string &AAddress)
{
    if (!Prepare(ACode, AName))
        return;
    QHostAddress Address;
    quint16 Port = 0;
    if (!ReadAddress(AAddress, Address, Port)) {
        RefuseWith("BadAddress");
        return;
    }
    if (!TLocalNetwork::IsAllowedPeer(Address)) {
        RefuseWith("NotLocal");
        return;
    }
    // With a port given, discovery is skipped and ByDiscovery is false, so later reconnects always
    // retry this address and never query.
    if (Port != 0) {
        F->ByDiscovery = false;
        SetState(TState::Connecting);
        ConnectTo({{Address, Port}});
        return;
    }
    // Without a port, only this address is queried, at the discovery port.
    F->QueryTo = {Address};
    F->QueryPort = F->TargetPort;
    F->ByDiscovery = true;
    StartDiscovery();
}

void TClassStudent::Leave()
{
    // Bye goes only to a teacher that welcomed this student.
    if (F->Socket && F->Welcomed)
        Send(TClassFrame::Message("Bye"));
    StopAll(true);
    F->Sharing = false;
    // Shared and output are emptied, so nothing from this class is sent into the next one.
    F->Shared = TStudentView{};
    F->Lines.clear();
    F->Partial.clear();
    F->TailChanged = false;
    F->Reason.clear();
    SetState(TState::Idle);
}

void TClassStudent::SetDiscoveryTargets(const std::vector<QHostAddress> &ATargets, quint16 APort)
{
    F->Targets = ATargets;
    F->TargetPort = APort;
    F->HasTargets = true;
}

void TClassStudent::SetLocalAddress(const QHostAddress &AAddress)
{
    F->Local = AAddress;
}

void TClassStudent::SetPingEveryMs(int AMs)
{
    // The period is at least 1 ms. A running timer is restarted so the new period applies at once;
    // a stopped one takes it at the next start.
    F->PingEveryMs = std::max(AMs, 1);
    if (F->PingTimer.isActive())
        F->PingTimer.start(F->PingEveryMs);
}

void TClassStudent::ShareBoard(bool AConnected, const std::string &AType, const std::string &AVersion,
                               const std::string &APort, bool AVirtual)
{
    if (!F->Sharing)
        return;
    F->Shared.BoardConnected = AConnected;
    F->Shared.BoardType = AType;
    F->Shared.BoardVersion = AVersion;
    F->Shared.BoardPort = APort;
    F->Shared.BoardVirtual = AVirtual;
    StateChangedHere();
}

void TClassStudent::ShareRunning(bool ARunning)
{
    if (!F->Sharing)
        return;
    F->Shared.Running = ARunning;
    StateChangedHere();
}

void TClassStudent::ShareError(const std::string &AErrorName, const std::string &AMessage, int ALine)
{
    if (!F->Sharing)
        return;
    F->Shared.HasError = true;
    F->Shared.ErrorName = AErrorName;
    F->Shared.ErrorMessage = AMessage;
    // A negative line is kept as 0.
    F->Shared.ErrorLine = std::max(ALine, 0);
    StateChangedHere();
}

void TClassStudent::ClearError()
{
    if (!F->Sharing)
        return;
    F->Shared.HasError = false;
    F->Shared.ErrorName.clear();
    F->Shared.ErrorMessage.clear();
    F->Shared.ErrorLine = 0;
    StateChangedHere();
}

// The state is small: it goes once the current event is handled, with whatever else changed then.
void TClassStudent::StateChangedHere()
{
    // start(0) fires once the current event is handled, and an active timer means a send is
    // already due, so a burst of changes makes one State frame. Before Joined the change only
    // waits in Shared.
    if (F->State == TState::Joined && !F->StateTimer.isActive())
        F->StateTimer.start(0);
}

void TClassStudent::ShareOutput(const std::string &AText)
{
    if (!F->Sharing || AText.empty())
        return;
    size_t Start = 0;
    while (Start < AText.size()) {
        const size_t End = AText.find('\n', Start);
        const size_t Stop = End == std::string::npos ? AText.size() : End;
        // What a line holds beyond its limit is never kept: the cut shows it was longer.
        const size_t Room = size_t(TClassLimits::MaxOutputLine) + 4
                            - std::min(F->Partial.size(), size_t(TClassLimits::MaxOutputLine) + 4);
        F->Partial.append(AText, Start, std::min(Stop - Start, Room));
        if (End == std::string::npos)
            break;
        // A "\r\n" ending loses its "\r".
        if (!F->Partial.empty() && F->Partial.back() == '\r')
            F->Partial.pop_back();
        F->Lines.push_back(TClassText::Cut(F->Partial, TClassLimits::MaxOutputLine));
        // Only the newest lines are kept. With 25 complete lines between two flushes, the first 5
        // are dropped.
        if (F->Lines.size() > size_t(TClassLimits::KeptOutputLines))
            F->Lines.pop_front();
        F->Partial.clear();
        Start = End + 1;
    }
    F->TailChanged = true;
    // The first output after a flush starts the timer; later output joins the same batch, sent
    // OutputEveryMs later.
    if (F->State == TState::Joined && !F->OutputTimer.isActive())
        F->OutputTimer.start(OutputEveryMs);
}

bool TClassStudent::ShareCode(const std::string &AName, const std::string &AText)
{
    // Text over the limit is refused even while not sharing, so the caller always learns of it.
    // Text within the limit is accepted and simply not kept while not sharing.
    if (AText.size() > size_t(TClassLimits::MaxFile))
        return false;
    if (!F->Sharing)
        return true;
    F->Shared.CodeName = TClassText::Cut(AName, MaxCodeName);
    F->Shared.Code = AText;
    // Only the first change of a burst starts the timer; FlushCode then sends the text that is
    // current when it fires.
    if (F->State == TState::Joined && !F->CodeTimer.isActive())
        F->CodeTimer.start(CodeAfterMs);
    return true;
}

void TClassStudent::StartDiscovery()
{
    F->Answers.clear();
    F->QueriesSent = 0;
    // During a reconnect the state stays Reconnecting, and EndDiscovery uses that to choose
    // between another reconnect and a refusal.
    if (F->State != TState::Reconnecting)
        SetState(TState::Searching);
    F->Udp = std::make_unique<QUdpSocket>();
    const QHostAddress Local = F->Local.isNull() ? QHostAddress(QHostAddress::AnyIPv4) : F->Local;
    // A failed bind ends discovery at once with no answers: a NoAnswer refusal, or another
    // reconnect.
    if (!F->Udp->bind(Local, 0)) {
        F->Udp.reset();
        EndDiscovery();
        return;
    }
    // The queries stay on the local network, whatever the targets.
    SetDatagramTimeToLive(F->Udp->socketDescriptor(), 1);
    connect(F->Udp.get(), &QUdpSocket::readyRead, this, &TClassStudent::OnDatagrams);
    // The first query goes now and the rest every DiscoveryGapMs until DiscoveryTries are sent.
    // With the defaults, queries go at 0, 300 and 600 ms, and answers are taken until 1500 ms.
    SendQuery();
    F->QueryTimer.start(TClassLimits::DiscoveryGapMs);
    F->DiscoveryEnd.start(TClassLimits::DiscoveryWaitMs);
}

void TClassStudent::SendQuery()
{
    if (!F->Udp || F->QueriesSent >= TClassLimits::DiscoveryTries) {
        F->QueryTimer.stop();
        return;
    }
    ++F->QueriesSent;
    TJsonData Query = TClassFrame::Message("ClassQuery");
    Query.SetValues("Code", F->Code);
    // Targets that are not allowed peers are skipped on every query.
    for (const QHostAddress &Target : F->QueryTo)
        if (TLocalNetwork::IsAllowedPeer(Target))
            TClassDatagram::Send(*F->Udp, Query, Target, F->QueryPort);
}

void TClassStudent::OnDatagrams()
{
    TJsonData Answer;
    QHostAddress Sender;
    quint16 SenderPort = 0;
    while (F->Udp && TClassDatagram::Next(*F->Udp, "ClassHere", Answer, Sender, SenderPort)) {
        const int Port = TClassFrame::IntegerOf(Answer, "Port");
        // An answer counts only with the same code and a port from 1 to 65535.
        if (Answer.Values("Code") != F->Code || Port <= 0 || Port > 65535)
            continue;
        const std::pair<QHostAddress, quint16> Teacher(Sender, quint16(Port));
        // A teacher answering all three queries is kept once, keyed by sender address and port.
        if (std::find(F->Answers.begin(), F->Answers.end(), Teacher) == F->Answers.end())
            F->Answers.push_back(Teacher);
    }
}

void TClassStudent::EndDiscovery()
{
    F->QueryTimer.stop();
    F->DiscoveryEnd.stop();
    // The socket goes here, so answers that come later are never read.
    F->Udp.reset();
    if (F->Answers.empty()) {
        if (F->State == TState::Reconnecting)
            ScheduleReconnect();
        else
            RefuseWith("NoAnswer");
        return;
    }
    if (F->State != TState::Reconnecting)
        SetState(TState::Connecting);
    ConnectTo(F->Answers);
}

void TClassStudent::ConnectTo(const std::vector<std::pair<QHostAddress, quint16>> &ATeachers)
{
    F->Tries.clear();
    QSslConfiguration Tls = QSslConfiguration::defaultConfiguration();
    // Whom to trust is decided by the code, not by a certificate authority nor by the clock.
    Tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    Tls.setProtocol(QSsl::TlsV1_2OrLater);
    for (const auto &[Address, Port] : ATeachers) {
        auto Try = std::make_unique<TStudentTry>();
        auto *Socket = new QSslSocket(this);
        Try->Socket.Adopt(Socket);
        Try->Address = Address;
        Try->Port = Port;
        TStudentTry *Raw = Try.get();
        Socket->setSslConfiguration(Tls);
        // Raw stays valid while Tries holds the try. Clearing Tries releases its socket, and
        // Release cuts the socket's signals first, so these lambdas never reach a freed try.
        connect(Socket, &QSslSocket::encrypted, this, [this, Raw] { OnTryEncrypted(Raw); });
        connect(Socket, &QSslSocket::errorOccurred, this, [this, Raw] { OnTryFailed(Raw); });
        // Every TLS error is ignored here; trust comes only from OnTryEncrypted comparing the
        // certificate with the code.
        connect(Socket, qOverload<const QList<QSslError> &>(&QSslSocket::sslErrors), this,
                [Socket] { Socket->ignoreSslErrors(); });
        F->Tries.push_back(std::move(Try));
        // A failed bind marks the try done without connecting, which counts as a try with no
        // connection.
        if (!F->Local.isNull() && !Socket->bind(F->Local, 0)) {
            Raw->Done = true;
            continue;
        }
        Socket->connectToHostEncrypted(Address.toString(), Port);
    }
    // DecideTries runs at the deadline even if some tries are still pending; those count as
    // unmatched.
    F->TryDeadline.start(ConnectWithinMs);
    // This also covers the case where every try was already done, for example when every bind
    // failed.
    CheckTries();
}

void TClassStudent::OnTryEncrypted(TStudentTry *ATry)
{
    // The certificate is kept even when it does not match, so that DecideTries can report
    // NotTheTeacher.
    ATry->Certificate = ATry->Socket->peerCertificate().toDer();
    ATry->Matched = TClassCode::Matches(F->Code, ATry->Certificate);
    ATry->Done = true;
    // A mismatched socket is closed at once; a matching one stays open for DecideTries to take.
    if (!ATry->Matched)
        ATry->Socket.Release(false);
    CheckTries();
}

void TClassStudent::OnTryFailed(TStudentTry *ATry)
{
    // An error after the try already finished (such as on a matched, open socket) changes nothing.
    if (ATry->Done)
        return;
    ATry->Done = true;
    ATry->Socket.Release(false);
    CheckTries();
}

void TClassStudent::CheckTries()
{
    // DecideTries is deferred to the next event-loop turn rather than run inside this socket's
    // signal, since it clears Tries and so destroys the try being handled.
    if (std::all_of(F->Tries.begin(), F->Tries.end(), [](const auto &ATry) { return ATry->Done; }))
        QTimer::singleShot(0, this, &TClassStudent::DecideTries);
}

// Every answering peer was tried: exactly one certificate must have matched the code.
void TClassStudent::DecideTries()
{
    // The deadline and the deferred call can both arrive; the first one clears Tries, so the
    // second does nothing.
    if (F->Tries.empty())
        return;
    F->TryDeadline.stop();
    TStudentTry *Chosen = nullptr;
    bool Mismatched = false;
    bool Two = false;
    for (const auto &Try : F->Tries) {
        if (!Try->Done || !Try->Matched) {
            // A non-empty certificate on an unmatched try means a TLS peer answered with another
            // certificate.
            Mismatched = Mismatched || !Try->Certificate.isEmpty();
            continue;
        }
        if (!Chosen)
            Chosen = Try.get();
        else if (Chosen->Certificate != Try->Certificate)
            Two = true;
    }
    std::string Failure;
    if (Two)
        Failure = "TwoTeachers";
    else if (!Chosen)
        Failure = Mismatched ? "NotTheTeacher" : "NoConnection";
    if (!Failure.empty()) {
        F->Tries.clear();
        if (F->State == TState::Reconnecting) {
            // Rediscover alternates: after a failed retry of the last address the next reconnect
            // queries again, and after a failed query it goes back to the address. It stays false
            // when the teacher was given by address.
            F->Rediscover = F->ByDiscovery && !F->Rediscover;
            ScheduleReconnect();
        } else {
            RefuseWith(Failure);
        }
        return;
    }
    F->TeacherAddress = Chosen->Address;
    F->TeacherPort = Chosen->Port;
    // The socket is taken before Tries is cleared, else clearing would abort it. disconnect(this)
    // removes the try's lambdas, which point at a try about to be freed.
    QSslSocket *Socket = Chosen->Socket.Take();
    Socket->disconnect(this);
    F->Tries.clear();
    F->Socket.Adopt(Socket);
    F->Reader.Reset();
    F->Welcomed = false;
    F->LastHeardMs = NowMs();
    connect(Socket, &QSslSocket::readyRead, this, &TClassStudent::OnBytes);
    connect(Socket, &QSslSocket::disconnected, this, &TClassStudent::OnDropped);
    connect(Socket, &QSslSocket::errorOccurred, this, &TClassStudent::OnDropped);
    TJsonData Hello = TClassFrame::Message("Hello");
    Hello.SetValues("Id", F->Id);
    Hello.SetValues("Name", F->Name);
    Hello.SetIntegers("Version", 1);
    Send(Hello);
    F->PingTimer.start(F->PingEveryMs);
    // The connection may have dropped since it was encrypted; the drop is handled on the next
    // turn, after this setup ends.
    if (Socket->state() != QAbstractSocket::ConnectedState)
        QTimer::singleShot(0, this, &TClassStudent::OnDropped);
}

void TClassStudent::OnBytes()
{
    if (!F->Socket)
        return;
    // Any bytes count as a sign of life, even before they make a frame.
    F->LastHeardMs = NowMs();
    // A protocol fault is handled like a drop: a reconnect if the student was joined, else a
    // refusal.
    if (!F->Reader.Feed(F->Socket->readAll())) {
        OnDropped();
        return;
    }
    TJsonData Message;
    // Socket is checked again because HandleMessage may drop or refuse, which releases it.
    while (F->Socket && F->Reader.Next(Message))
        HandleMessage(Message);
}

void TClassStudent::HandleMessage(const TJsonData &AMessage)
{
    const std::string Kind = AMessage.Values("Kind");
    // A refusal is taken at any time, even before Welcome.
    if (Kind == "Refused") {
        RefuseWith(ReasonKey(AMessage.Values("Reason")));
        return;
    }
    if (!F->Welcomed) {
        // Any other first message counts as a drop.
        if (Kind != "Welcome") {
            OnDropped();
            return;
        }
        F->Welcomed = true;
        // The class name is cut to 4 × MaxName, that is 160 characters.
        F->ClassName = TClassText::Cut(AMessage.Values("Class"), 4 * TClassLimits::MaxName);
        // The backoff and Rediscover reset only on Welcome, so connections that keep failing keep
        // waiting longer.
        F->BackoffMs = FirstBackoffMs;
        F->Rediscover = false;
        SetState(TState::Joined);
        emit Joined(QString::fromStdString(F->ClassName));
        // The teacher gets everything kept while away.
        SendState();
        if (!F->Shared.CodeName.empty() || !F->Shared.Code.empty())
            FlushCode();
        FlushOutput();
        return;
    }
    if (Kind == "Message") {
        const std::string Text = AMessage.Values("Text");
        // A message over MaxMessage bytes counts as a drop, not as a message to show.
        if (Text.size() > size_t(TClassLimits::MaxMessage)) {
            OnDropped();
            return;
        }
        emit MessageArrived(QString::fromStdString(Text));
    } else if (Kind == "Starter") {
        const std::string Name = AMessage.Values("Name");
        const std::string Text = AMessage.Values("Text");
        if (Text.size() > size_t(TClassLimits::MaxFile) || Name.size() > 255) {
            OnDropped();
            return;
        }
        emit StarterArrived(QString::fromStdString(Name), QString::fromStdString(Text));
    } else if (Kind == "Collect") {
        TJsonData Answer = TClassFrame::Message("Collected");
        // Ask is echoed back, 0 when it is missing or not an integer.
        Answer.SetIntegers("Ask", TClassFrame::IntegerOf(AMessage, "Ask"));
        Answer.SetValues("Name", F->Shared.CodeName);
        Answer.SetValues("Text", F->Shared.Code);
        Send(Answer);
    } else if (Kind == "Removed") {
        RefuseWith("Removed");
    } else if (Kind == "Bye") {
        RefuseWith("Ended");
    }
}

void TClassStudent::OnDropped()
{
    if (!F->Socket)
        return;
    // WasJoined chooses between reconnecting and refusing: a first attempt that was never welcomed
    // is refused with NoConnection.
    const bool WasJoined = F->Welcomed;
    F->Socket.Release(false);
    F->Welcomed = false;
    F->PingTimer.stop();
    F->StateTimer.stop();
    F->OutputTimer.stop();
    F->CodeTimer.stop();
    if (WasJoined || F->State == TState::Reconnecting) {
        // The first reconnect after a drop goes straight to the last teacher's address.
        F->Rediscover = false;
        ScheduleReconnect();
    } else {
        RefuseWith("NoConnection");
    }
}

void TClassStudent::Send(const TJsonData &AMessage)
{
    // Pack gives an empty frame for a message over the limit, so such a message is not sent.
    if (F->Socket)
        F->Socket->write(TClassFrame::Pack(AMessage));
}

void TClassStudent::SendState()
{
    if (F->State != TState::Joined)
        return;
    TJsonData State = TClassFrame::Message("State");
    State.SetBooleans("Board", F->Shared.BoardConnected);
    State.SetValues("BoardType", F->Shared.BoardType);
    State.SetValues("BoardVersion", F->Shared.BoardVersion);
    State.SetValues("BoardPort", F->Shared.BoardPort);
    State.SetBooleans("BoardVirtual", F->Shared.BoardVirtual);
    State.SetBooleans("Running", F->Shared.Running);
    State.SetBooleans("HasError", F->Shared.HasError);
    State.SetValues("ErrorName", F->Shared.ErrorName);
    // The error message is cut to MaxMessage.
    State.SetValues("ErrorMessage", TClassText::Cut(F->Shared.ErrorMessage, TClassLimits::MaxMessage));
    State.SetIntegers("ErrorLine", F->Shared.ErrorLine);
    Send(State);
}

void TClassStudent::FlushOutput()
{
    if (F->State != TState::Joined || (F->Lines.empty() && !F->TailChanged))
        return;
    std::string Lines;
    for (size_t Index = 0; Index < F->Lines.size(); ++Index)
        Lines += (Index > 0 ? "\n" : "") + F->Lines[Index];
    TJsonData Output = TClassFrame::Message("Output");
    Output.SetIntegers("Count", int(F->Lines.size()));
    Output.SetValues("Lines", Lines);
    Output.SetValues("Tail", TClassText::Cut(F->Partial, TClassLimits::MaxOutputLine));
    Send(Output);
    // Partial is not cleared, so the unfinished line is sent again with each batch until its
    // newline comes.
    F->Lines.clear();
    F->TailChanged = false;
}

void TClassStudent::FlushCode()
{
    if (F->State != TState::Joined)
        return;
    TJsonData Code = TClassFrame::Message("Code");
    Code.SetValues("Name", F->Shared.CodeName);
    Code.SetValues("Text", F->Shared.Code);
    Send(Code);
}

void TClassStudent::Ping()
{
    if (!F->Socket)
        return;
    // With the default period of 5000 ms, more than 15000 ms of silence counts as a drop.
    if (NowMs() - F->LastHeardMs > qint64(SilentPings) * F->PingEveryMs) {
        OnDropped();
        return;
    }
    // Before Welcome no ping is sent, but silence is still checked.
    if (F->Welcomed)
        Send(TClassFrame::Message("Ping"));
}

// After a drop: again and again, each wait about twice the one before, at random within it so that
// a room of students does not come back all at once.
void TClassStudent::ScheduleReconnect()
{
    SetState(TState::Reconnecting);
    // Factor lies in [0.5, 1.5). With BackoffMs at 1000 the wait is 500 to 1500 ms; the base then
    // grows to 2000, 4000 and so on, up to 30000.
    const double Factor = 0.5 + QRandomGenerator::global()->generateDouble();
    F->ReconnectTimer.start(int(F->BackoffMs * Factor));
    F->BackoffMs = std::min(F->BackoffMs * 2, LongestBackoffMs);
}

void TClassStudent::Reconnect()
{
    // The state is checked again here, so a reconnect runs only while the student is still
    // Reconnecting.
    if (F->State != TState::Reconnecting)
        return;
    if (F->Rediscover)
        StartDiscovery();
    else
        ConnectTo({{F->TeacherAddress, F->TeacherPort}});
}

void TClassStudent::SetState(TState AState)
{
    // Setting the same state again emits nothing.
    if (F->State == AState)
        return;
    F->State = AState;
    emit StateChanged();
}

void TClassStudent::RefuseWith(const std::string &AReason)
{
    // Nothing is flushed: the socket is closed at once.
    StopAll(false);
    F->Reason = AReason;
    SetState(TState::Refused);
    emit Refused(QString::fromStdString(AReason));
    if (AReason == "Removed")
        emit Removed();
}

// Ends discovery, attempts and the connection; AFlush lets what was written (a goodbye) go out.
void TClassStudent::StopAll(bool AFlush)
{
    F->QueryTimer.stop();
    F->DiscoveryEnd.stop();
    F->Udp.reset();
    F->TryDeadline.stop();
    F->Tries.clear();
    F->Socket.Release(AFlush);
    F->Welcomed = false;
    F->PingTimer.stop();
    F->ReconnectTimer.stop();
    F->StateTimer.stop();
    F->OutputTimer.stop();
    F->CodeTimer.stop();
}
