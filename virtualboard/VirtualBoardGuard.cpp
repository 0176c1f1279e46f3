/*
 * Blocks and logs every request of the board's page that Allowed refuses.
 */
#include "virtualboard/VirtualBoardGuard.h"

#include <QUrl>

#include "support/DebugTools.h"

bool TVirtualBoardGuard::Allowed(const std::string &AOrigin, const QUrl &AUrl)
{
    const QUrl Origin(QString::fromStdString(AOrigin));
    return AUrl.scheme() == "http" && AUrl.host() == Origin.host() && AUrl.port() == Origin.port()
           && AUrl.userInfo().isEmpty();
}

void TVirtualBoardGuard::interceptRequest(QWebEngineUrlRequestInfo &AInfo)
{
    if (Allowed(FOrigin, AInfo.requestUrl()))
        return;
    DebugOutput("TVirtualBoardGuard - blocked " + AInfo.requestUrl().toString().toStdString());
    AInfo.block(true);
}
