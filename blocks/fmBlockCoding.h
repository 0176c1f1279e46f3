#pragma once

#include "skin/SkinnedForm.h"

class QSplitter;
class TBoardOutputPanel;
class TfrBlockCoding;

// The window of the native block editor: created hidden at start-up, shown by "BlockCoding"
// with the lesson's block set, hidden again by its close buttons, "Refresh" after the editor's
// own close button, "Terminate" and shutdown. The board's output and the answer line for
// input() lie under the blocks, so the main window's terminal need not be in sight.
class TfmBlockCoding : public TSkinnedForm
{
    Q_OBJECT

public:
    static constexpr int DesignWidth = 1024;
    static constexpr int DesignHeight = 768;

    TfmBlockCoding();
    ~TfmBlockCoding() override;

    TfrBlockCoding &Frame() const { return *FFrame; }
    TBoardOutputPanel &BoardOutput() const { return *FBoardOutput; }

    // Loads the block set named by "ID" and shows the window in front; the main window and its
    // terminal stay usable beside it, for the board's output and the answers to input().
    Q_INVOKABLE void rp_BlockCoding(TJsonData &AJsonData);
    Q_INVOKABLE void rp_Refresh(TJsonData &AJsonData);
    Q_INVOKABLE void rp_Terminate(TJsonData &AJsonData);

protected:
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    QSplitter *FSplitter = nullptr;
    TfrBlockCoding *FFrame = nullptr;
    TBoardOutputPanel *FBoardOutput = nullptr;
};
