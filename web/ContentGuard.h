#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Watches every request the pages make. A file is read only when it lies in the program folder,
// so no page reads the user's own files; a trusted page (one that has App) reaches nothing but
// the content in force, so it cannot send what it knows elsewhere. Navigation of a page's own
// window is left to the page, which lets a trusted page leave only on purpose.
class TContentGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    // Whether a request of that type for AUrl, made for the page showing AFirstParty, may go.
    static bool Allows(const QUrl &AUrl, const QUrl &AFirstParty, bool AMainFrame);

    void interceptRequest(QWebEngineUrlRequestInfo &AInfo) override;
};
