#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/JsonData.h"
#include "skin/MultiLanguageFrame.h"

class QMenu;
class QUrl;
class QWebEngineLoadingInfo;
class QWebEngineView;
class TWebPage;

// This unit's panel base: whatever panel derives from it is language-aware.
class TWebFrame : public TMultiLanguageFrame
{
public:
    using TMultiLanguageFrame::TMultiLanguageFrame;
};

// The browser panel of every page-showing window: builds the content addresses, loads them
// and reacts to what the pages do (load errors, the login result, the context menu).
class TfrWeb : public TWebFrame
{
    Q_OBJECT

public:
    static constexpr int ReloadCommand = 0xFF01;
    static constexpr int BackCommand = 0xFF02;

    explicit TfrWeb(QWidget *AParent = nullptr);
    ~TfrWeb() override;

    // Creates the browser on its first call; every call starts again from "about:blank",
    // whose end leads to the home page.
    void Prepare();
    // Creates the browser if need be and loads the home page at once, without the blank page
    // before it: the start of the main window, whose first page the student waits for.
    void StartAtHome();

    void GoHome();
    void GoLevel(const std::string &ALevel);
    void GoLogin();
    void GoURL(const std::string &AURL);
    void Refresh();
    void RefreshContent();
    // After the content folder may have changed (another board, another language): a page of
    // AFolder stays as the student left it; a page of another content folder is loaded from
    // AFolder, the same page where AFolder has it, else the address last asked for; a page
    // from elsewhere stays.
    void ShowInContent(const std::string &AFolder);

    bool DisableBrowsing() const;
    void SetDisableBrowsing(bool AValue);
    bool HideScrollBar() const;
    void SetHideScrollBar(bool AValue);

    std::string CurrentURL() const;
    QWidget *CEFWindowParent() const;
    // The browser; nullptr until Prepare.
    QWebEngineView *Chromium() const;
    TWebPage *Page() const;

    // The menu shown instead of the browser's own: reload and back.
    std::unique_ptr<QMenu> CreateContextMenu();
    void ContextMenuCommand(int ACommand);
    // Runs a script the program was asked to run in the page (board events, hub messages): only
    // in the main frame of a trusted page; elsewhere it is dropped with a debug line.
    void RunJS(const std::string &AScript);

    Q_INVOKABLE void rp_LoadURL(TJsonData &AJsonData);
    Q_INVOKABLE void rp_SystemRunJS(TJsonData &AJsonData);
    // A call a board program asks of every page; the page runs it when it offers the function.
    Q_INVOKABLE void rp_BoardCall(TJsonData &AJsonData);
    // Asks the page for a board program's call; the main window sends the lesson's own here.
    void RunBoardCall(const TJsonData &AJsonData);

private:
    // Builds and loads an address unless browsing is off; an empty prefix writes no line.
    void do_Go(const std::function<std::string()> &AAddress, const std::string &ALogPrefix);
    void do_Load(const std::string &AAddress, const std::string &ALogPrefix);
    void do_CreateBrowser();
    void do_LoginResult(const std::string &ASource);
    void on_Chromium_LoadEnd();
    void on_Chromium_LoadingChanged(const QWebEngineLoadingInfo &AInfo);
    void on_Chromium_ContextMenu(const QPoint &APos);

    QWidget *FCEFWindowParent = nullptr;
    QWebEngineView *FChromium = nullptr;
    TWebPage *FPage = nullptr;
    std::string FCurrentURL;
    bool FIsFirstLoading = false;
    bool FDisableBrowsing = false;
    bool FHideScrollBar = false;
    // Cleared when the frame goes, so that answers the page still owes are dropped.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
