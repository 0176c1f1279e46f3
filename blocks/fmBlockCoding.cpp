#include "blocks/fmBlockCoding.h"

#include <QLabel>
#include <QSplitter>

#include "blocks/BoardOutputPanel.h"

#include "blocks/frBlockCoding.h"

TfmBlockCoding::TfmBlockCoding() : TSkinnedForm("fmBlockCoding", "BlockCoding", {DesignWidth, DesignHeight})
{
    lbTitle().setText("Block Coding");
    FSplitter = MakeClientSplitter(plClient());
    FFrame = new TfrBlockCoding(FSplitter);
    FFrame->setObjectName("FFrame");
    FBoardOutput = new TBoardOutputPanel(FSplitter);
    FSplitter->setSizes({DesignHeight, TBoardOutputPanel::DefaultHeight});
}

TfmBlockCoding::~TfmBlockCoding() = default;

void TfmBlockCoding::resizeEvent(QResizeEvent *AEvent)
{
    TSkinnedForm::resizeEvent(AEvent);
    FSplitter->setGeometry(plClient().rect());
}

void TfmBlockCoding::rp_BlockCoding(TJsonData &AJsonData)
{
    FFrame->LoadBlocks(AJsonData.Values("ID"));
    ShowInFront();
}

// Only the editor's own close button hides the frame, and only then does "Refresh" close the
// window; the board's banner sends "Refresh" too.
void TfmBlockCoding::rp_Refresh(TJsonData &)
{
    if (FFrame->isHidden())
        close();
}

void TfmBlockCoding::rp_Terminate(TJsonData &)
{
    close();
}
