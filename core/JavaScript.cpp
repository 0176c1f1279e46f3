#include "core/JavaScript.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QtGlobal>

#include "platform/SystemProcess.h"
#include "support/DebugTools.h"

namespace {

// The handler only queues the text on the hub, so a main window that does not answer within
// these times is stuck and the message is dropped.
constexpr int ConnectTimeOutMs = 1000;
constexpr int DeliverTimeOutMs = 5000;

std::string UserId()
{
    return std::to_string(CurrentUserId());
}

} // namespace

TJavaScript &TJavaScript::Obj()
{
    static TJavaScript Instance;
    return Instance;
}

void TJavaScript::SetReceiver(TReceiver AReceiver)
{
    std::lock_guard<std::mutex> Guard(FLock);
    FReceiver = AReceiver ? std::make_shared<TReceiver>(std::move(AReceiver)) : nullptr;
}

bool TJavaScript::HasReceiver()
{
    std::lock_guard<std::mutex> Guard(FLock);
    return FReceiver != nullptr;
}

void TJavaScript::SendString(const std::string &AText)
{
    TJavaScript &Self = Obj();
    std::shared_ptr<TReceiver> Receiver;
    {
        std::lock_guard<std::mutex> Guard(Self.FLock);
        Receiver = Self.FReceiver;
    }
    const std::string Text = PayloadText(AText);
    if (Receiver)
        (*Receiver)(Text);
    else
        SendToServer(ServerName(), Text);
}

std::string TJavaScript::ServerName()
{
    return "TfmMainOfVemtoCode" + UserId();
}

std::string TJavaScript::PayloadText(const std::string &AText)
{
    return AText.substr(0, AText.find('\0'));
}

bool TJavaScript::IsOwnServer(const std::string &AName)
{
#ifdef Q_OS_UNIX
    // A relative server name stands for a socket file in the temporary folder.
    QString Path = QString::fromStdString(AName);
    if (QDir::isRelativePath(Path))
        Path = QDir::tempPath() + "/" + Path;
    const QFileInfo Socket(Path);
    return !Socket.exists() || Socket.ownerId() == CurrentUserId();
#else
    Q_UNUSED(AName);
    return true;
#endif
}

bool TJavaScript::SendToServer(const std::string &AName, const std::string &AText)
{
    if (!IsOwnServer(AName)) {
        DebugOutput("TJavaScript.SendString - " + AName + " belongs to another user");
        return false;
    }
    QLocalSocket Socket;
    Socket.connectToServer(QString::fromStdString(AName));
    if (!Socket.waitForConnected(ConnectTimeOutMs))
        return false;
    QByteArray Payload(AText.data(), static_cast<qsizetype>(AText.size()));
    Payload.append('\0');
    Socket.write(Payload);
    // The server closes the connection once its handler has returned.
    while (Socket.bytesToWrite() > 0)
        if (!Socket.waitForBytesWritten(DeliverTimeOutMs))
            break;
    if (Socket.state() == QLocalSocket::UnconnectedState || Socket.waitForDisconnected(DeliverTimeOutMs))
        return true;
    DebugOutput("TJavaScript.SendString - no answer from the main window");
    return false;
}
