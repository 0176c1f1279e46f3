/*
 * Provides the question-answering client. It reads its settings on first use, caches them and
 * guards them with one mutex. qna_maker_init rereads the settings and replaces the cache.
 * qna_maker_ask posts one JSON question and waits in a local event loop that ends when the reply
 * finishes or a timer aborts it, then takes the first answer's text.
 */
#include "web/QnaMaker.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <mutex>
#include <optional>

#include "core/Disk.h"
#include "core/Globals.h"
#include "support/DebugTools.h"

namespace {

struct TQnaSettings {
    std::string Endpoint;
    std::string Key;
};

std::mutex QnaLock;
// Empty until first read; every access goes through QnaLock.
std::optional<TQnaSettings> QnaSettings;

TQnaSettings ReadQnaSettings()
{
    const std::string File = GetSettingsFile();
    TQnaSettings Result;
    // When the setting is absent, a built-in default key is used.
    Result.Key = ReadIniStr(File, "QnA", "EndpointKey", "5b7e2a91-3c4d-4e8f-9a10-6f2d8c4b1e73");
    std::string Host = ReadIniStr(File, "QnA", "Host", "");
    // With no host, Endpoint stays empty, which makes qna_maker_ask answer "" at once.
    if (Host.empty())
        return Result;
    if (Host.rfind("http://", 0) != 0 && Host.rfind("https://", 0) != 0)
        Host = "https://" + Host;
    while (!Host.empty() && Host.back() == '/')
        Host.pop_back();
    Result.Endpoint =
        Host + "/qnamaker/knowledgebases/" + ReadIniStr(File, "QnA", "KnowledgeBase", "") + "/generateAnswer";
    return Result;
}

TQnaSettings CurrentSettings()
{
    std::lock_guard<std::mutex> Guard(QnaLock);
    if (!QnaSettings)
        QnaSettings = ReadQnaSettings();
    // A copy is returned, so callers use it after the lock is released.
    return *QnaSettings;
}

std::string FirstAnswer(const QByteArray &AReply)
{
    // Malformed JSON, or a reply with no "answers" array, gives an empty array and so "".
    const QJsonArray Answers = QJsonDocument::fromJson(AReply).object().value("answers").toArray();
    if (Answers.isEmpty())
        return "";
    return Answers.first().toObject().value("answer").toString().toStdString();
}

} // namespace

void qna_maker_init()
{
    // The file is read outside the lock, which is held only to swap in the result.
    TQnaSettings Settings = ReadQnaSettings();
    std::lock_guard<std::mutex> Guard(QnaLock);
    QnaSettings = std::move(Settings);
}

std::string QnaEndpoint()
{
    return CurrentSettings().Endpoint;
}

std::string QnaEndpointKey()
{
    return CurrentSettings().Key;
}

std::string qna_maker_ask(const std::string &AEndpoint, const std::string &AKey, const std::string &AQuestion,
                          int ATimeOutMs)
{
    if (AEndpoint.empty())
        return "";
    QNetworkAccessManager Manager;
    QNetworkRequest Request(QUrl(QString::fromStdString(AEndpoint)));
    Request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    Request.setRawHeader("Authorization", "EndpointKey " + QByteArray::fromStdString(AKey));
    Request.setTransferTimeout(ATimeOutMs);
    const QJsonObject Body{{"question", QString::fromStdString(AQuestion)}};
    QNetworkReply *Reply = Manager.post(Request, QJsonDocument(Body).toJson(QJsonDocument::Compact));

    // A local loop rather than a blocking wait, so the windows keep painting meanwhile.
    QEventLoop Loop;
    QObject::connect(Reply, &QNetworkReply::finished, &Loop, &QEventLoop::quit);
    // Aborting makes the reply finish with an error, which ends the loop and leads to "". The
    // timer is tied to Loop, so it cannot fire after this function returns.
    QTimer::singleShot(ATimeOutMs, &Loop, [Reply] { Reply->abort(); });
    // A reply that has already finished has already emitted its signal, so entering the loop would
    // wait without end.
    if (!Reply->isFinished())
        Loop.exec(QEventLoop::ExcludeUserInputEvents);

    std::string Answer;
    if (Reply->error() == QNetworkReply::NoError)
        Answer = FirstAnswer(Reply->readAll());
    else
        DebugOutput("qna_maker_ask - " + Reply->errorString().toStdString());
    // The reply is deleted before Manager goes out of scope.
    delete Reply;
    return Answer;
}
