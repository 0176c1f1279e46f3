#pragma once

#include <QImage>
#include <QPointer>

#include <string>
#include <vector>

#include "blocks/RunWatch.h"
#include "core/JsonData.h"
#include "skin/MultiLanguageFrame.h"

class QLabel;
class QMessageBox;
class QScrollArea;
class QWheelEvent;
class TBitmapButton;
class TBlockCoding;

// The block editor: the canvas in a scroll box under a toolbar that runs the assembled program
// on the board, stops it, shows its source in the code editor and closes the editor. Loads a
// lesson's block set from its definition file.
class TfrBlockCoding : public TMultiLanguageFrame
{
    Q_OBJECT

public:
    static constexpr int DesignWidth = 1008;
    static constexpr int DesignHeight = 721;
    static constexpr int ToolbarHeight = 41;

    explicit TfrBlockCoding(QWidget *AParent = nullptr);
    ~TfrBlockCoding() override;

    // Replaces the blocks by those of the block set AID (GetBlockCodesPath + AID + ".json")
    // and shows the frame.
    void LoadBlocks(const std::string &AID);

    TBlockCoding &BlockCoding() const { return *FBlockCoding; }
    QScrollArea &ScrollBox() const { return *FScrollBox; }
    // The line the toolbar shows about the last action.
    std::string Status() const;
    // What the last loaded block set had wrong, as its message box shows it; empty when
    // nothing was.
    const std::string &LoadMessage() const { return FLoadMessage; }

    void btRunClick();
    void btStopClick();
    void btShowCodeClick();
    void btCloseClick();

    // The link told that the program Run sent has ended: the status says so.
    void BoardRunEnded();
    // The board's error report, shown while the editor is open.
    Q_INVOKABLE void rp_BoardError(TJsonData &AJsonData);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;

private:
    void do_CreateLayout();
    TBitmapButton *do_CreateButton(const char *AName, const char *ACaption, int ALeft);
    // Draws the icons and button pictures for the screen's pixel density when it changed.
    void do_UpdatePictures();
    void do_ShowStatus(const std::string &AText);
    static std::string do_DropMissedText();
    // The status of the program Run sent, as the run watch sees it.
    void do_ShowRunState();
    // Shows the load message in a box of its own beside the editor, where it can be read whole.
    void do_ShowLoadMessage();
    void ScrollBoxMouseWheel(const QWheelEvent &AEvent);

    QWidget *FPanel1 = nullptr;
    TBitmapButton *FbtRun = nullptr;
    TBitmapButton *FbtStop = nullptr;
    TBitmapButton *FbtShowCode = nullptr;
    TBitmapButton *FbtClose = nullptr;
    QLabel *FlbStatus = nullptr;
    QScrollArea *FScrollBox = nullptr;
    std::vector<QImage> FImageList;
    qreal FPictureRatio = 0;
    TBlockCoding *FBlockCoding = nullptr;
    std::string FLoadMessage;
    // The status shown before a missed drop replaced it.
    std::string FStatusBeforeMiss;
    TRunWatch FRun;
    QPointer<QMessageBox> FLoadBox;
};
