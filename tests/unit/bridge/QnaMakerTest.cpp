/*
 * Drives qna_maker_ask and App.ask_to_ai against a small HTTP service on the loopback address.
 * TQnaService parses each request straight off the TCP stream and records its path, Authorization
 * header and JSON question. It then replies with the status and body the test set last, or stays
 * silent for status zero. The tests check which replies yield an answer, that qna_maker_init takes
 * endpoint and key from the settings file, that a page asks through App, and that a pending
 * question keeps the event loop turning.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "BridgeTestSupport.h"
#include "common/DebugCapture.h"
#include "web/JSExtension.h"
#include "web/QnaMaker.h"

namespace {

// A question-answering service on this machine: records each request's path, key and question
// and answers with the status and body it was given; with no status it never answers.
class TQnaService : public QObject
{
public:
    // Listens on a port the system picks; every pending connection is drained on each signal, and
    // each socket gets a readyRead handler that feeds do_Read.
    TQnaService()
    {
        FServer.listen(QHostAddress::LocalHost);
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *Socket = FServer.nextPendingConnection())
                connect(Socket, &QTcpSocket::readyRead, this, [this, Socket] { do_Read(Socket); });
        });
    }

    // Base URL from the port listen() got; serverPort gives 0 if listening failed.
    std::string Host() const { return "http://127.0.0.1:" + std::to_string(FServer.serverPort()); }
    void SetReply(int AStatus, const std::string &ABody)
    {
        FStatus = AStatus;
        FBody = ABody;
    }

    // Set from the last complete request; Requests counts only requests whose whole body has
    // arrived.
    int Requests = 0;
    std::string Path;
    std::string Authorization;
    std::string Question;

private:
    // Collects bytes per socket until the blank line ending the headers has come, then until
    // Content-Length more bytes follow; a partial read just returns and waits for the next
    // readyRead. For example, headers ending at offset 120 with Content-Length 30 need 154 bytes
    // before anything is recorded.
    void do_Read(QTcpSocket *ASocket)
    {
        QByteArray &Received = FReceived[ASocket];
        Received += ASocket->readAll();
        const qsizetype HeaderEnd = Received.indexOf("\r\n\r\n");
        if (HeaderEnd < 0)
            return;
        const QList<QByteArray> Lines = Received.left(HeaderEnd).split('\n');
        qsizetype Length = 0;
        for (const QByteArray &Line : Lines) {
            const QByteArray Lower = Line.toLower();
            if (Lower.startsWith("content-length:"))
                Length = Line.mid(15).trimmed().toLongLong();
            if (Lower.startsWith("authorization:"))
                Authorization = Line.mid(14).trimmed().toStdString();
        }
        if (Received.size() < HeaderEnd + 4 + Length)
            return;
        ++Requests;
        // The request line is "METHOD path VERSION", so the second space-separated word is the
        // path; value(1) gives empty if it is missing.
        Path = Lines[0].split(' ').value(1).toStdString();
        Question = QJsonDocument::fromJson(Received.mid(HeaderEnd + 4, Length))
                       .object()
                       .value("question")
                       .toString()
                       .toStdString();
        // Status zero records the request but sends nothing, so the client runs into its own
        // timeout.
        if (FStatus == 0)
            return;
        // The reason phrase can be any word; the client gets the status number and a
        // Content-Length matching the body.
        ASocket->write("HTTP/1.1 " + QByteArray::number(FStatus)
                       + " X\r\nContent-Type: application/json\r\n"
                         "Content-Length: "
                       + QByteArray::number(qsizetype(FBody.size())) + "\r\nConnection: close\r\n\r\n"
                       + QByteArray::fromStdString(FBody));
        ASocket->disconnectFromHost();
    }

    QTcpServer FServer;
    std::map<QTcpSocket *, QByteArray> FReceived;
    // 200 until SetReply changes it.
    int FStatus = 200;
    std::string FBody;
};

// The service only records this key, so tests can check that the Authorization header carries it.
const std::string Key = "11111111-2222-3333-4444-555555555555";

struct TReplyCase {
    int Status;
    std::string Body;
    std::string Answer;
};

TEST(QnaMaker, AnswerIsTheFirstAnswerOfASuccessfulReply)
{
    TQnaService Service;
    const std::string Endpoint = Service.Host() + "/qnamaker/knowledgebases/kb/generateAnswer";
    // The question holds quotes, a backslash and Korean, so the request's JSON escaping is checked
    // by reading the question back.
    const std::string Question = "파이썬에서 \"print\"는 C:\\d 무엇인가요?";
    // Only a 200 reply whose answers list starts with an entry holding an answer string yields
    // text, and only the first entry counts. An empty list, an entry without answer, a body that
    // isn't JSON, an error status even with an answer in its body, and no reply at all give an
    // empty string.
    const std::vector<TReplyCase> Cases = {
        {200, "{\"answers\":[{\"answer\":\"출력 함수 \\\"print\\\"\"},{\"answer\":\"second\"}]}",
         "출력 함수 \"print\""},
        {200, "{\"answers\":[]}", ""},
        {200, "{\"answers\":[{\"score\":1}]}", ""},
        {200, "not json", ""},
        {500, "{\"answers\":[{\"answer\":\"error body\"}]}", ""},
        {401, "", ""},
        {0, "", ""},
    };
    for (const TReplyCase &Case : Cases) {
        SCOPED_TRACE(Case.Status);
        SCOPED_TRACE(Case.Body);
        Service.SetReply(Case.Status, Case.Body);
        // Each call must send exactly one request whatever the reply, and the recorded path, key
        // and question are checked after it.
        const int Before = Service.Requests;
        EXPECT_EQ(qna_maker_ask(Endpoint, Key, Question, 1500), Case.Answer);
        EXPECT_EQ(Service.Requests, Before + 1);
        EXPECT_EQ(Service.Path, "/qnamaker/knowledgebases/kb/generateAnswer");
        EXPECT_EQ(Service.Authorization, "EndpointKey " + Key);
        EXPECT_EQ(Service.Question, Question);
    }
}

// An empty endpoint gives an empty answer, and so does a port that was just free: the server is
// closed before asking, so the connection is refused.
TEST(QnaMaker, NoEndpointOrNoServiceAnswersEmpty)
{
    EXPECT_EQ(qna_maker_ask("", Key, "question"), "");
    QTcpServer Gone;
    ASSERT_TRUE(Gone.listen(QHostAddress::LocalHost));
    const std::string Endpoint = "http://127.0.0.1:" + std::to_string(Gone.serverPort()) + "/q";
    Gone.close();
    EXPECT_EQ(qna_maker_ask(Endpoint, Key, "question", 3000), "");
}

struct TSettingsCase {
    std::string Ini;
    std::string Endpoint;
    std::string Key;
};

TEST(QnaMaker, EndpointAndKeyComeFromTheSettingsFile)
{
    // Expected key when the settings name none.
    const std::string Default = "5b7e2a91-3c4d-4e8f-9a10-6f2d8c4b1e73";
    const std::vector<TSettingsCase> Cases = {
        {"", "", Default},
        {"[QnA]\nKnowledgeBase=kb\n", "", Default},
        {"[QnA]\nHost=qna.example.org\nKnowledgeBase=kb-1\nEndpointKey=" + Key + "\n",
         "https://qna.example.org/qnamaker/knowledgebases/kb-1/generateAnswer", Key},
        {"[qna]\nhost = http://127.0.0.1:8080/ \nKnowledgeBase=k\n",
         "http://127.0.0.1:8080/qnamaker/knowledgebases/k/generateAnswer", Default},
    };
    for (const TSettingsCase &Case : Cases) {
        SCOPED_TRACE(Case.Ini);
        // Each case puts in force its own program folder holding only the settings file before
        // qna_maker_init reads it; the former folder returns when Program goes at the end of the
        // iteration.
        TBridgeProgram Program({{"VemtoCode.ini", Case.Ini}});
        qna_maker_init();
        EXPECT_EQ(QnaEndpoint(), Case.Endpoint);
        EXPECT_EQ(QnaEndpointKey(), Case.Key);
    }
}

TEST(QnaMaker, PagesAskThroughAppAndTheLineNamesQuestionAndResult)
{
    TQnaService Service;
    Service.SetReply(200, "{\"answers\":[{\"answer\":\"네, 가능합니다\"}]}");
    // The service's own base URL is the Host setting, so App.ask_to_ai reaches it through the same
    // endpoint building.
    TBridgeProgram Program(
        {{"index.html", "<html><body>ask</body></html>"},
         {"VemtoCode.ini", "[QnA]\nHost=" + Service.Host() + "\nKnowledgeBase=kb\nEndpointKey=" + Key + "\n"}});
    qna_maker_init();
    TPageHost Host;
    ASSERT_TRUE(Host.Load(Program, "index.html"));
    // Capture starts after loading, so it holds the ask's debug line, which must quote both
    // question and result.
    TDebugCapture Capture;
    const TPageAnswer Answer = Host.Eval("App.ask_to_ai('보드가 \"깜빡\"이나요?')");
    EXPECT_FALSE(Answer.Undefined);
    EXPECT_EQ(Answer.Value.toStdString(), "네, 가능합니다");
    EXPECT_EQ(Service.Question, "보드가 \"깜빡\"이나요?");
    EXPECT_EQ(Service.Authorization, "EndpointKey " + Key);
    EXPECT_TRUE(
        Capture.Contains("[Zuna] TJSExtension.ask_to_ai - question: 보드가 \"깜빡\"이나요?, Result: 네, 가능합니다"));
    // A number instead of a question string gives undefined.
    EXPECT_TRUE(Host.Eval("App.ask_to_ai(1)").Undefined);
}

// Status zero keeps the service silent, so the call waits its full 1000 ms. The 20 ms timer must
// fire meanwhile, which shows the wait runs the event loop; the service, on the same thread, needs
// that loop to read the request at all.
TEST(QnaMaker, WindowKeepsServingEventsWhileAQuestionWaits)
{
    TQnaService Service;
    Service.SetReply(0, "");
    int Ticks = 0;
    QTimer Timer;
    QObject::connect(&Timer, &QTimer::timeout, [&] { ++Ticks; });
    Timer.start(20);
    EXPECT_EQ(qna_maker_ask(Service.Host() + "/q", Key, "slow", 1000), "");
    EXPECT_GT(Ticks, 0);
    EXPECT_EQ(Service.Requests, 1);
}

} // namespace
