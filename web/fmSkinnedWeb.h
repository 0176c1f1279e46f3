#pragma once

#include <QWidget>
#include <string>

#include "core/JsonData.h"
#include "skin/SkinFrame.h"

class QUrl;
class TfrWeb;
class TLoadWatch;

// A borderless window of its own that shows one page: the skinned frame with the title, the
// page panel and the minimise, full-screen and close buttons. It has its own taskbar button and
// is stacked apart from the main window, keeps its placement between runs and closes at
// shutdown. Closing only hides it; its browser lives for the whole run.
class TfmSkinnedWeb : public QWidget
{
    Q_OBJECT

public:
    static constexpr int DesignWidth = 800;
    static constexpr int DesignHeight = 600;

    // AName names the window's placement; AClientSize is its size before the first show.
    TfmSkinnedWeb(const char *AName, const std::string &ATitle, QSize AClientSize);
    ~TfmSkinnedWeb() override;

    TfrWeb &frWeb() const { return *FfrWeb; }
    QLabel &lbTitle() const { return FSkin.lbTitle(); }
    TBitmapButton &btClose() const { return FSkin.btClose(); }
    TBitmapButton &btFullScreen() const { return FSkin.btFullScreen(); }
    TBitmapButton &btMinimize() const { return FSkin.btMinimize(); }
    TLoadWatch &LoadWatch() const { return *FLoadWatch; }

    // Shows the student a message in the interface language, "%s" standing for AName.
    static void TellUser(const std::string &AKey, const std::string &AName = "");

    Q_INVOKABLE void rp_Finalize(TJsonData &AJsonData);

protected:
    // Loads the address into the frame's browser as it stands (the frame's own navigation is
    // off), makes the window normal and shows it in front.
    void ShowPage(const std::string &AAddress);
    // The title label and the taskbar's title.
    void SetTitle(const std::string &ATitle);
    // With this on, the title shows the page's title whenever the page has one.
    void SetFollowsPageTitle(bool AValue) { FFollowsPageTitle = AValue; }
    // OpenFile for the page: empties the shared texts ATag + ".fullname", ".filename" and
    // ".text", asks for a file with the open dialog and, unless the student cancels or the file
    // cannot be edited (the student is told why), fills them with the file's full name, bare
    // name and exact text and has every page call the page function AHandler with ATag.
    void OpenSharedFile(const std::string &ATag, const std::string &AHandler, const char *AFilter,
                        const char *ADefaultExt);
    // SaveFile for the page: asks for a file with the save dialog, offering the bare name of
    // ATag + ".filename" (a name beginning with a dot is confirmed once more), and writes the shared text ATag +
    // ".text" to it as UTF-8; then the file's names go to ATag + ".fullname" and ".filename" and the page's file_saved
    // is called with the bare name. A file that could not be written is reported to the student.
    void SaveSharedFile(const std::string &ATag, const char *AFilter, const char *ADefaultExt);
    // Calls the page function with one text argument, when the page has that function.
    void TellPage(const std::string &AFunction, const std::string &AArgument);
    // Runs after the placement is saved when the window closes.
    virtual void FormClose() {}
    // Runs whenever a page of the window has loaded.
    virtual void PageReady() {}

    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    void do_Load(const QUrl &AAddress);
    void on_Page_TitleChanged(const QString &ATitle);
    void on_Page_LoadFinished(bool AOk);

    TSkinFrame FSkin;
    TfrWeb *FfrWeb = nullptr;
    TLoadWatch *FLoadWatch = nullptr;
    bool FFollowsPageTitle = false;
};
