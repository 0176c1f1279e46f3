/*
 * Tests the web fetching functions against TCannedHttpServer, a small HTTP server on loopback that
 * answers from a map of path to body and otherwise returns 404. The server lives on the test's
 * thread and is driven by Qt signals. It collects each request until the header ends, records it,
 * answers with Connection: close and then disconnects. The UTF-8 getters raise std::runtime_error
 * on error statuses and dead servers. The Ansi getters instead return whatever body arrived, or
 * empty text. One test calls the getters from a plain std::thread while the main thread waits.
 */
#include "SettingsFixture.h"

#include "common/Wait.h"
#include "core/Disk.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <map>
#include <stdexcept>
#include <thread>

namespace {

// A local HTTP server answering canned bodies by path; anything else gets 404.
class TCannedHttpServer
{
public:
    // Listens on any free loopback port; Address reads that port back with serverPort.
    explicit TCannedHttpServer(std::map<std::string, std::string> ABodies) : FBodies(std::move(ABodies))
    {
        QObject::connect(&FServer, &QTcpServer::newConnection, [this] { on_NewConnection(); });
        FServer.listen(QHostAddress::LocalHost);
    }

    std::string Address(const std::string &APath) const
    {
        return "http://127.0.0.1:" + std::to_string(FServer.serverPort()) + APath;
    }
    std::vector<std::string> Requests() const { return FRequests; }

private:
    void on_NewConnection()
    {
        // One newConnection signal can stand for several sockets, so all pending ones are taken.
        while (QTcpSocket *Socket = FServer.nextPendingConnection()) {
            // Each socket deletes itself once the client disconnects.
            QObject::connect(Socket, &QTcpSocket::disconnected, Socket, &QObject::deleteLater);
            QObject::connect(Socket, &QTcpSocket::readyRead, [this, Socket] { on_Read(Socket); });
        }
    }

    void on_Read(QTcpSocket *ASocket)
    {
        // A request can arrive in pieces, so the text is gathered per socket until the blank line
        // that ends the headers.
        FPending[ASocket] += ASocket->readAll().toStdString();
        const std::string &Request = FPending[ASocket];
        if (Request.find("\r\n\r\n") == std::string::npos)
            return;
        FRequests.push_back(Request);
        // The path lies between the first two spaces of the request line: "GET /k.py HTTP/1.1"
        // gives "/k.py".
        const size_t PathStart = Request.find(' ') + 1;
        const std::string Path = Request.substr(PathStart, Request.find(' ', PathStart) - PathStart);
        const auto Found = FBodies.find(Path);
        const std::string Status = Found == FBodies.end() ? "404 Not Found" : "200 OK";
        const std::string Body = Found == FBodies.end() ? "no such page" : Found->second;
        ASocket->write(
            QByteArray::fromStdString("HTTP/1.1 " + Status + "\r\nContent-Type: text/plain\r\nContent-Length: "
                                      + std::to_string(Body.size()) + "\r\nConnection: close\r\n\r\n" + Body));
        ASocket->disconnectFromHost();
        // Request refers into FPending, so the entry is erased only after its last use.
        FPending.erase(ASocket);
    }

    QTcpServer FServer;
    std::map<std::string, std::string> FBodies;
    std::map<QTcpSocket *, std::string> FPending;
    std::vector<std::string> FRequests;
};

// An address where nothing listens: a port that was just free.
std::string DeadAddress()
{
    // Probe closes its port when it is destroyed on return, which leaves an address where nothing
    // answers.
    QTcpServer Probe;
    Probe.listen(QHostAddress::LocalHost);
    return "http://127.0.0.1:" + std::to_string(Probe.serverPort()) + "/x.py";
}

const std::string KoreanBody = "print('안녕')\n# 끝";
// A 1029-byte body with a zero byte near each end: "ab", a zero, "cd", 1020 x's, "yz", a zero and
// "w".
const std::string ZeroBody = std::string("ab\0cd", 5) + std::string(1020, 'x') + std::string("yz\0w", 4);

} // namespace

using TWebTest = TSettingsFixture;

TEST_F(TWebTest, BothGetsAnswerTheBodyOfASuccessfulRequest)
{
    TCannedHttpServer Server({{"/k.py", KoreanBody}, {"/dir/sub.txt", "sub"}});
    EXPECT_EQ(WebGetUTF8(Server.Address("/k.py")), KoreanBody);
    EXPECT_EQ(WebGetAnsi(Server.Address("/k.py")), KoreanBody);
    EXPECT_EQ(ReadContent(Server.Address("/k.py")), KoreanBody);
    // A path with backslashes would get the 404 text, so "sub" shows they reach the server as
    // slashes.
    EXPECT_EQ(ReadContentAnsi(Server.Address("\\dir\\sub.txt")), "sub");
    EXPECT_EQ(ReadContent(Server.Address("\\dir\\sub.txt")), "sub");
}

TEST_F(TWebTest, AnsiGetCutsEachChunkAtItsFirstZeroAndBypassesCaches)
{
    TCannedHttpServer Server({{"/z.bin", ZeroBody}});
    EXPECT_EQ(WebGetAnsi(Server.Address("/z.bin")), "abyz");
    EXPECT_EQ(WebGetUTF8(Server.Address("/z.bin")), ZeroBody);
    // Exactly two requests means neither getter retried, and the first, the Ansi one, must ask
    // caches to step aside.
    ASSERT_EQ(Server.Requests().size(), 2u);
    EXPECT_NE(Server.Requests()[0].find("Cache-Control: no-cache"), std::string::npos);
}

TEST_F(TWebTest, ErrorStatusesAndDeadServersRaiseOnlyForUtf8)
{
    TCannedHttpServer Server({});
    const std::string Missing = Server.Address("/missing.html");
    EXPECT_THROW(WebGetUTF8(Missing), std::runtime_error);
    EXPECT_THROW(ReadContent(Missing), std::runtime_error);
    // The Ansi getters hand back the 404 page's body rather than raising.
    EXPECT_EQ(WebGetAnsi(Missing), "no such page");
    EXPECT_EQ(ReadContentAnsi(Missing), "no such page");
    const std::string Dead = DeadAddress();
    EXPECT_THROW(WebGetUTF8(Dead), std::runtime_error);
    // A dead server gives the Ansi getter empty text.
    EXPECT_EQ(WebGetAnsi(Dead), "");
    try {
        WebGetUTF8(Missing);
    } catch (const std::runtime_error &AError) {
        // The error message must name the status.
        EXPECT_NE(std::string(AError.what()).find("404"), std::string::npos) << AError.what();
    }
}

TEST_F(TWebTest, GetsWorkFromAThreadWithoutAnEventLoop)
{
    TCannedHttpServer Server({{"/k.py", KoreanBody}});
    // The server belongs to this thread, so it can answer only while this thread waits below.
    std::atomic<bool> Done = false;
    std::string Utf8, Ansi;
    std::thread Worker([&] {
        try {
            Utf8 = WebGetUTF8(Server.Address("/k.py"));
        } catch (const std::runtime_error &AError) {
            Utf8 = AError.what();
        }
        Ansi = WebGetAnsi(Server.Address("/k.py"));
        Done = true;
    });
    // Thirty seconds covers both requests; join follows so the strings are read only after the
    // worker has finished.
    EXPECT_TRUE(WaitUntil([&] { return Done.load(); }, 30000));
    Worker.join();
    EXPECT_EQ(Utf8, KoreanBody);
    EXPECT_EQ(Ansi, KoreanBody);
}
