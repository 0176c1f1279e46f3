/*
 * Decides for each page request whether it may go, blocking the refused ones and writing a debug
 * line.
 */
#include "web/ContentGuard.h"

#include "support/DebugTools.h"
#include "web/WebNavigation.h"

bool TContentGuard::Allows(const QUrl &AUrl, const QUrl &AFirstParty, bool AMainFrame)
{
    if (AUrl.isLocalFile())
        return IsProgramFile(AUrl);
    // Every other main-frame load passes; a subresource passes for an untrusted page, and for a
    // trusted page only at a content address.
    return AMainFrame || !IsTrustedPage(AFirstParty) || IsContentAddress(AUrl);
}

void TContentGuard::interceptRequest(QWebEngineUrlRequestInfo &AInfo)
{
    const bool MainFrame = AInfo.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    if (Allows(AInfo.requestUrl(), AInfo.firstPartyUrl(), MainFrame))
        return;
    DebugOutput("TContentGuard - refused " + AInfo.requestUrl().toString().toStdString() + " for "
                + AInfo.firstPartyUrl().toString().toStdString());
    AInfo.block(true);
}
