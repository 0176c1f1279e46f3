#pragma once

#include <QMessageBox>
#include <QWebEnginePage>
#include <QWebEngineScript>

class QWebEngineNewWindowRequest;
class TPageWatchdog;
class QWebEngineProfile;

// A page of the browser frame: sends the maker's and the storage sites to the desktop and
// downloads to the download program, turns the pop-ups a student's click asks of a trusted
// page's main frame into the web window (a page opens no window by itself), writes console lines to the debug output,
// answers the page bridge's calls and picks the files of file inputs with the program's chooser. Local pages reach
// remote addresses only while the content in force is remote.
class TWebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    // AOwner (the frame) owns the page and names it in the debug lines.
    TWebPage(QWebEngineProfile &AProfile, QObject *AOwner);

    // Ends the page's renderer when its script stops answering.
    TPageWatchdog &Watchdog() const { return *FWatchdog; }

    // Injected into every document: remembers on the top window the target name of the last
    // window.open call, link or targeted form, which the browser does not hand over with the
    // pop-up. A frame of another origin cannot reach the top window, so its pop-ups leave none.
    static QWebEngineScript PopupNameScript();

protected:
    bool acceptNavigationRequest(const QUrl &AUrl, NavigationType AType, bool AIsMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel ALevel, const QString &AMessage, int ALineNumber,
                                  const QString &ASourceID) override;
    // A page's alert and confirm boxes carry the title of the window that shows the page, not
    // the browser's own words and the page's address.
    void javaScriptAlert(const QUrl &ASecurityOrigin, const QString &AMessage) override;
    bool javaScriptConfirm(const QUrl &ASecurityOrigin, const QString &AMessage) override;
    bool javaScriptPrompt(const QUrl &ASecurityOrigin, const QString &AMessage, const QString &ADefaultValue,
                          QString *AResult) override;
    // A page's file input asks through the program's chooser, as the windows' dialogs do.
    QStringList chooseFiles(FileSelectionMode AMode, const QStringList &AOldFiles,
                            const QStringList &AAcceptedMimeTypes) override;

private:
    // Local pages may fetch remote addresses only while the content in force is remote.
    void do_ApplyContentAccess();
    void do_NewWindow(QWebEngineNewWindowRequest &ARequest);
    void do_Popup(const QUrl &AUrl);

    std::string OwnerName() const;
    QString BoxTitle() const;
    TPageWatchdog *FWatchdog;
    int do_PageBox(QMessageBox::Icon AIcon, const QString &AMessage, QMessageBox::StandardButtons AButtons);
};
