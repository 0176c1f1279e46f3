#pragma once

#include <QSize>
#include <string>

#include "core/JsonData.h"
#include "skin/MultiLanguageForm.h"
#include "skin/SkinFrame.h"

class QSplitter;
class QTimer;

// A borderless window of its own, drawn with the skinned frame: the title, a client panel for
// the content and the minimise, full-screen and close buttons. It has its own taskbar button,
// is stacked apart from the main window, keeps its placement between runs (at least its design
// size when shown; saved a moment after each move or resize, and on close, only at that size or
// larger, so a run ended by the system keeps it too) and closes at shutdown.
class TSkinnedForm : public TMultiLanguageForm
{
    Q_OBJECT

public:
    // How long after the last move or resize the placement is saved.
    static constexpr int SaveDelayMs = 500;

    // AName names the window's placement and language section; ACaption is the taskbar's text
    // until the window is shown, from when the title label's text in the interface language is.
    TSkinnedForm(const char *AName, const std::string &ACaption, QSize ADesignSize);
    ~TSkinnedForm() override;

    QWidget &plClient() const { return FSkin.plClient(); }
    QLabel &lbTitle() const { return FSkin.lbTitle(); }
    TBitmapButton &btMinimize() const { return FSkin.btMinimize(); }
    TBitmapButton &btFullScreen() const { return FSkin.btFullScreen(); }
    TBitmapButton &btClose() const { return FSkin.btClose(); }

    // Shows the window in front of the others.
    void ShowInFront();

    Q_INVOKABLE void rp_Finalize(TJsonData &AJsonData);
    // The language's texts, and the title label's text as the title the desktop shows.
    Q_INVOKABLE void rp_SetCountry(TJsonData &AJsonData);
    Q_INVOKABLE void rp_ViewIsReady(TJsonData &AJsonData);

protected:
    // A splitter filling the client panel, the content above and the board's output below.
    static QSplitter *MakeClientSplitter(QWidget &AClient);
    // Restores the placement; the window is never smaller than its design size.
    virtual void FormShow();
    // Saves the placement when the window is at least its design size.
    virtual void FormClose();

    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void moveEvent(QMoveEvent *AEvent) override;
    void changeEvent(QEvent *AEvent) override;

private:
    void do_ApplyLanguage(const std::string &ALanguage);
    void do_PlacementChanged();
    void do_SavePlacement();

    QSize FDesignSize;
    QTimer *FtmSave = nullptr;
    TSkinFrame FSkin;
};
