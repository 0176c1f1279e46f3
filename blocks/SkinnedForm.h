#pragma once

#include <QSize>
#include <string>

#include "blocks/SkinFrame.h"
#include "core/JsonData.h"
#include "core/MultiLanguageForm.h"

class QSplitter;

// A borderless window of its own, drawn with the skinned frame: the title, a client panel for
// the content and the minimise, full-screen and close buttons. It has its own taskbar button,
// is stacked apart from the main window, keeps its placement between runs (at least its design
// size when shown; saved on close only at that size or larger) and closes at shutdown.
class TSkinnedForm : public TMultiLanguageForm
{
    Q_OBJECT

public:
    // AName names the window's placement and language section; ACaption is the taskbar's text.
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

private:
    QSize FDesignSize;
    TSkinFrame FSkin;
};
