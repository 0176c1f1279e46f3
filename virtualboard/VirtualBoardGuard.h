#pragma once

#include <QWebEngineUrlRequestInterceptor>

#include <string>

// Keeps the virtual board's page at home: every request that does not go to the program's own
// loopback server is blocked, so nothing a student's program does reaches the network.
class TVirtualBoardGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    explicit TVirtualBoardGuard(std::string AOrigin) : FOrigin(std::move(AOrigin)) {}

    static bool Allowed(const std::string &AOrigin, const QUrl &AUrl);
    void interceptRequest(QWebEngineUrlRequestInfo &AInfo) override;

private:
    std::string FOrigin;
};
