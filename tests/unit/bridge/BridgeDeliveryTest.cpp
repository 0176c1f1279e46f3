/*
 * Checks how bridge messages travel. Inside the process, TJavaScript::SendString hands text
 * straight to the registered receiver. From other processes, SendToServer writes to a local socket
 * that TBridgeServer reads and passes to its handler. Both paths deliver the text up to its first
 * zero byte, even when that leaves it empty. Further tests cover how long the server's
 * registration lasts, connections dropped mid-message, name conflicts with live servers and
 * leftover files, sockets owned by another user, and the form of the main window's server name.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <future>
#include <unistd.h>

#include "BridgeTestSupport.h"
#include "app/MainWindow/BridgeServer.h"
#include "common/Wait.h"
#include "core/JavaScript.h"

namespace {

std::string UniqueServerName()
{
    return "VemtoBridgeTest" + std::to_string(QRandomGenerator::global()->generate64());
}

// Sends from another thread, as another process would, while this thread serves the socket.
bool SendFromElsewhere(const std::string &AName, const std::string &AText)
{
    // The send blocks in a worker thread while WaitUntil keeps this thread serving the socket.
    // Capturing by reference holds because get() waits for the worker before this function
    // returns.
    auto Sent = std::async(std::launch::async, [&] { return TJavaScript::SendToServer(AName, AText); });
    WaitUntil([&] { return Sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000);
    return Sent.get();
}

struct TPayloadCase {
    std::string Sent;
    std::string Received;
};

const std::vector<TPayloadCase> &PayloadCases()
{
    // The second and third texts need an explicit length, because the const char* constructor
    // would stop at the zero byte. For example, 12 + 1 + 12 = 25 bytes, of which only the first 12
    // are delivered. The 3 MiB text checks that large messages arrive whole.
    static const std::vector<TPayloadCase> Cases = {
        {"{\"Code\":\"Logout\"}", "{\"Code\":\"Logout\"}"},
        {std::string("{\"Code\":\"A\"}\0{\"Code\":\"B\"}", 25), "{\"Code\":\"A\"}"},
        {std::string("\0tail", 5), ""},
        {"", ""},
        {"{\"Code\":\"RunText\",\"Text\":\"한글 \\\"q\\\"\"}", "{\"Code\":\"RunText\",\"Text\":\"한글 \\\"q\\\"\"}"},
        {std::string(3 * 1024 * 1024, 'x'), std::string(3 * 1024 * 1024, 'x')},
    };
    return Cases;
}

TEST(BridgeDelivery, ReceiverOfThisProcessGetsTextUpToTheZeroByte)
{
    TMessageRecorder Recorder;
    std::vector<std::string> Expected;
    for (const TPayloadCase &Case : PayloadCases()) {
        TJavaScript::SendString(Case.Sent);
        Expected.push_back(Case.Received);
    }
    EXPECT_EQ(Recorder.Texts(), Expected);
}

TEST(BridgeDelivery, OtherProcessesReachTheHandlerThroughTheLocalSocket)
{
    std::vector<std::string> Received;
    TBridgeServer Server([&](const std::string &AText) { Received.push_back(AText); });
    const std::string Name = UniqueServerName();
    ASSERT_TRUE(Server.Listen(Name));
    for (const TPayloadCase &Case : PayloadCases()) {
        SCOPED_TRACE(Case.Received.substr(0, 40));
        Received.clear();
        EXPECT_TRUE(SendFromElsewhere(Name, Case.Sent));
        // Each send must produce exactly one delivery, with nothing left over from the previous
        // case.
        EXPECT_EQ(Received, std::vector<std::string>{Case.Received});
    }
}

TEST(BridgeDelivery, ServerRegistersItsHandlerForThisProcessWhileItLives)
{
    std::vector<std::string> Received;
    {
        // The server registers its handler for in-process sends on construction, before any
        // Listen. Destroying it removes the receiver.
        TBridgeServer Server([&](const std::string &AText) { Received.push_back(AText); });
        TJavaScript::SendString("{\"Code\":\"Logout\"}");
        EXPECT_EQ(Received, std::vector<std::string>{"{\"Code\":\"Logout\"}"});
    }
    EXPECT_FALSE(TJavaScript::Obj().HasReceiver());
}

TEST(BridgeDelivery, NobodyListeningDropsTheMessage)
{
    EXPECT_FALSE(TJavaScript::SendToServer(UniqueServerName(), "{\"Code\":\"Logout\"}"));
}

// A message with no closing zero byte is cut off by the disconnect. The 300 ms of event processing
// lets the server read and drop it. The next connection must then deliver its own message alone,
// with nothing of the dropped text in front of it.
TEST(BridgeDelivery, ConnectionClosedBeforeTheZeroByteRunsNothing)
{
    std::vector<std::string> Received;
    TBridgeServer Server([&](const std::string &AText) { Received.push_back(AText); });
    const std::string Name = UniqueServerName();
    ASSERT_TRUE(Server.Listen(Name));
    QLocalSocket Socket;
    Socket.connectToServer(QString::fromStdString(Name));
    ASSERT_TRUE(Socket.waitForConnected(5000));
    Socket.write("{\"Code\":\"Logout\"");
    Socket.flush();
    Socket.disconnectFromServer();
    ProcessEventsFor(300);
    EXPECT_TRUE(Received.empty());
    EXPECT_TRUE(SendFromElsewhere(Name, "{\"Code\":\"Next\"}"));
    EXPECT_EQ(Received, std::vector<std::string>{"{\"Code\":\"Next\"}"});
}

TEST(BridgeDelivery, NameIsKeptByALiveServerAndFreedFromALeftoverFile)
{
    const std::string Name = UniqueServerName();
    TBridgeServer First([](const std::string &) {});
    // A second server cannot take a name held by a live one. A plain file at the socket path in
    // the temporary folder, however, is treated as left over and taken.
    ASSERT_TRUE(First.Listen(Name));
    TBridgeServer Second([](const std::string &) {});
    EXPECT_FALSE(Second.Listen(Name));

    const std::string Other = UniqueServerName();
    QFile Leftover(QDir::temp().filePath(QString::fromStdString(Other)));
    ASSERT_TRUE(Leftover.open(QIODevice::WriteOnly));
    Leftover.close();
    EXPECT_TRUE(Second.Listen(Other));
    EXPECT_TRUE(SendFromElsewhere(Other, "x"));
}

// Another user's socket in the shared temporary folder is neither served nor sent to.
TEST(BridgeDelivery, AnotherUsersSocketIsLeftAlone)
{
    const std::string Name = UniqueServerName();
    const QString Path = QDir::temp().filePath(QString::fromStdString(Name));
    QFile Foreign(Path);
    ASSERT_TRUE(Foreign.open(QIODevice::WriteOnly));
    Foreign.close();
    // The file is handed to the user with id 65534. That needs root, so without it the file is
    // removed and the test is skipped.
    constexpr uid_t Nobody = 65534;
    if (::chown(Path.toLocal8Bit().constData(), Nobody, Nobody) != 0) {
        QFile::remove(Path);
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    EXPECT_FALSE(TJavaScript::IsOwnServer(Name));
    TBridgeServer Server([](const std::string &) {});
    EXPECT_FALSE(Server.Listen(Name));
    EXPECT_FALSE(TJavaScript::SendToServer(Name, "{\"Code\":\"Stop\"}"));
    QFile::remove(Path);
    // Once the foreign file is gone, the name counts as usable by this user again.
    EXPECT_TRUE(TJavaScript::IsOwnServer(Name));
}

TEST(BridgeDelivery, MainWindowNameCarriesTheUser)
{
    // The name must start with the fixed prefix and carry something more after it.
    EXPECT_EQ(TJavaScript::ServerName().rfind("TfmMainOfVemtoCode", 0), 0u);
    EXPECT_GT(TJavaScript::ServerName().size(), std::string("TfmMainOfVemtoCode").size());
}

} // namespace
