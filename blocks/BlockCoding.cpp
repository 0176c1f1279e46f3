#include "blocks/BlockCoding.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

#include "blocks/BlockBase.h"
#include "blocks/BlockExecute.h"
#include "blocks/BlockIf.h"
#include "blocks/BlockIfElse.h"
#include "blocks/BlockScreen.h"
#include "blocks/BlockSetReader.h"
#include "blocks/BlockSetup.h"
#include "blocks/BlockWhile.h"
#include "core/JsonData.h"
#include "support/DebugTools.h"

namespace {

constexpr int CIconSize = 30;
// How much of a skipped definition the debug line shows.
constexpr std::size_t CLoggedTextLength = 120;

// The event that carries a re-parenting record.
class TAddBlockEvent : public QEvent
{
public:
    explicit TAddBlockEvent(const TMessageAddBlock &AMessage) : QEvent(TBlockCoding::WM_ADDBLOCK), FMessage(AMessage) {}
    const TMessageAddBlock &Message() const { return FMessage; }

private:
    TMessageAddBlock FMessage;
};

std::string LineBreaksOf(std::string AText)
{
    for (std::size_t At = AText.find("\\n"); At != std::string::npos; At = AText.find("\\n", At + 2))
        AText.replace(At, 2, "\r\n");
    return AText;
}

// Whether two blocks' rectangles share any pixel.
bool Overlap(const TBlockBase &AOne, const TBlockBase &AOther)
{
    return AOne.X() < AOther.Right() && AOther.X() < AOne.Right() && AOne.Y() < AOther.Bottom()
           && AOther.Y() < AOne.Bottom();
}

} // namespace

const QEvent::Type TBlockCoding::WM_ADDBLOCK = static_cast<QEvent::Type>(QEvent::registerEventType());

TBlockCoding::TBlockCoding(QWidget *AParent) : QWidget(AParent), FBitmap(1, 1, QImage::Format_RGB32)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    resize(InitialWidth, InitialHeight);
    FFont.setFamilies({"굴림체", "GulimChe", "NanumGothicCoding", "Monospace"});
    FFont.setPointSize(10);
    FTextTop = (TBlockBase::BarHeight - QFontMetrics(FFont, &FBitmap).height()) / 2;
    FBlockScreen = std::make_unique<TBlockScreen>(this);
}

TBlockCoding::~TBlockCoding()
{
    FSelected = nullptr;
    FTarget = nullptr;
    FBlockScreen.reset();
}

std::string TBlockCoding::Code() const
{
    return FBlockScreen->GetCode(-1);
}

std::unique_ptr<TBlockBase> TBlockCoding::CreateBlock(const TJsonData &AJsonData)
{
    const int Type = TBlockSetReader::KindOf(AJsonData);
    std::unique_ptr<TBlockBase> Result;
    switch (Type) {
    case 0:
        Result = std::make_unique<TBlockSetup>(this);
        break;
    case 1:
        Result = std::make_unique<TBlockExecute>(this);
        break;
    case 2:
        Result = std::make_unique<TBlockIf>(this);
        break;
    case 3:
        Result = std::make_unique<TBlockIfElse>(this);
        break;
    case 4:
        Result = std::make_unique<TBlockWhile>(this);
        break;
    default:
        DebugOutput("TBlockCoding.CreateBlock - no block kind, skipped: "
                    + AJsonData.Text().substr(0, CLoggedTextLength));
        return nullptr;
    }
    Result->SetIconIndex(Type);
    Result->SetTitle(AJsonData.Values("Title"));
    Result->SetCodeText(LineBreaksOf(AJsonData.Values("Codes")));
    return Result;
}

int TBlockCoding::GetTextTop() const
{
    return FTextTop;
}

void TBlockCoding::SetCanvasSize(int AWidth, int AHeight)
{
    resize(AWidth, AHeight);
}

void TBlockCoding::GrowTo(int ARight, int ABottom)
{
    if (ARight > width() || ABottom > height())
        SetCanvasSize(std::max(width(), ARight), std::max(height(), ABottom));
}

void TBlockCoding::DrawIcon(QPainter &ACanvas, int AIndex, int AX, int AY) const
{
    if (!FImageList || AIndex < 0 || AIndex >= static_cast<int>(FImageList->size()))
        return;
    ACanvas.drawImage(QRect(AX, AY, CIconSize, CIconSize), (*FImageList)[static_cast<std::size_t>(AIndex)]);
}

void TBlockCoding::BlocksCleared()
{
    FSelected = nullptr;
    FTarget = nullptr;
    QCoreApplication::removePostedEvents(this, WM_ADDBLOCK);
    update();
}

bool TBlockCoding::event(QEvent *AEvent)
{
    if (AEvent->type() == WM_ADDBLOCK) {
        do_WM_ADDBLOCK(static_cast<TAddBlockEvent *>(AEvent)->Message());
        return true;
    }
    return QWidget::event(AEvent);
}

// A press while a block is dragged belongs to that drag when another button still holds it;
// otherwise the drag lost its release (the window lost the mouse) and ends here first.
void TBlockCoding::mousePressEvent(QMouseEvent *AEvent)
{
    if (FSelected) {
        if (AEvent->buttons() & ~AEvent->button())
            return;
        do_Drop(Qt::NoButton, AEvent->modifiers());
    }
    const QPoint Pos = AEvent->position().toPoint();
    MouseDown(AEvent->button(), AEvent->modifiers(), Pos.x(), Pos.y());
}

void TBlockCoding::mouseMoveEvent(QMouseEvent *AEvent)
{
    const QPoint Pos = AEvent->position().toPoint();
    MouseMove(AEvent->modifiers(), Pos.x(), Pos.y());
}

void TBlockCoding::mouseReleaseEvent(QMouseEvent *AEvent)
{
    const QPoint Pos = AEvent->position().toPoint();
    MouseUp(AEvent->button(), AEvent->modifiers(), Pos.x(), Pos.y());
}

// The press point is also the current point, so that the block does not jump where no move
// came before the press (a touch screen, a first click).
void TBlockCoding::MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int AX, int AY)
{
    FStartX = AX;
    FStartY = AY;
    FCurrentX = AX;
    FCurrentY = AY;
    FSelected = FBlockScreen->SelectBlock(AX, AY);
    if (!FSelected)
        return;
    FSelected->SetSelected(true);
    DebugOutput(std::string("TBlockCoding.MouseDown - FSelected: ") + FSelected->ClassName());
    do_PostAddBlock(FSelected, FBlockScreen.get());
    FSelected->MouseDown(AButton, AShift, AX, AY);
    update();
}

// Only what the move changes is painted again: the bands the dragged block leaves and enters
// and the drop strips it lights up and leaves, so a drag costs little however many blocks lie
// around.
void TBlockCoding::MouseMove(Qt::KeyboardModifiers AShift, int AX, int AY)
{
    QRegion Changed = do_DragMarks();
    FCurrentX = AX;
    FCurrentY = AY;
    if (!FSelected)
        return;
    FTarget = FBlockScreen->FindHitArea(FSelected->X(), FSelected->Y());
    FSelected->MouseMove(AShift, AX, AY);
    update(Changed + do_DragMarks());
}

// The dragged block's band across the canvas (a caption may reach past the block's right
// edge) and the drop target's strip.
QRegion TBlockCoding::do_DragMarks() const
{
    QRegion Result;
    if (FSelected)
        Result += QRect(0, FSelected->Y(), width(), FSelected->Height() + 1);
    if (FTarget) {
        const TBlockRect Strip = FTarget->HitArea();
        Result += QRect(Strip.Left, Strip.Top, Strip.Width() + 1, Strip.Height() + 1);
    }
    return Result;
}

void TBlockCoding::MouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int, int)
{
    if (FSelected)
        do_Drop(AButton, AShift);
}

// A block left loose above or left of the canvas is brought back to its edge, where the
// scroll bars can reach it; one left loose over other blocks is moved clear of them. The lift
// the press asked for is applied first, so that the block is loose when the drop looks at it,
// and the target is looked for where the block lies now, so that a click without a move puts
// the block back where it was.
void TBlockCoding::do_Drop(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift)
{
    TBlockBase *Block = FSelected;
    QCoreApplication::sendPostedEvents(this, WM_ADDBLOCK);
    FTarget = FBlockScreen->FindHitArea(Block->X(), Block->Y());
    Block->SetSelected(false);
    Block->Shift(FCurrentX - FStartX, FCurrentY - FStartY);
    bool Missed = false;
    if (FTarget) {
        do_PostAddBlock(Block, FTarget);
    } else {
        Block->Shift(std::max(0, -Block->X()), std::max(0, -Block->Y()));
        Missed = Block->IsTopLevel() && do_MoveClear(*Block);
    }
    Block->MouseUp(AButton, AShift, FCurrentX, FCurrentY);
    GrowTo(Block->Right(), Block->Bottom());
    FSelected = nullptr;
    FTarget = nullptr;
    update();
    if (Missed)
        emit DropMissed();
    else
        emit DropWorked();
}

bool TBlockCoding::do_MoveClear(TBlockBase &ABlock)
{
    const auto Overlaps = [&ABlock](const TBlockBase &AOther) { return &AOther != &ABlock && Overlap(ABlock, AOther); };
    bool Moved = false;
    // Each step passes one block for good, so there are at most as many steps as blocks.
    for (std::size_t Step = 0; Step < FBlockScreen->Blocks().size(); ++Step) {
        const auto &Blocks = FBlockScreen->Blocks();
        const auto Under =
            std::find_if(Blocks.begin(), Blocks.end(), [&](const auto &AOther) { return Overlaps(*AOther); });
        if (Under == Blocks.end())
            break;
        ABlock.Shift((*Under)->Right() + TBlockScreen::RowGap - ABlock.X(), 0);
        Moved = true;
    }
    return Moved;
}

void TBlockCoding::do_PostAddBlock(TBlockBase *ASelected, TBlockBase *ATarget)
{
    QCoreApplication::postEvent(this, new TAddBlockEvent({ASelected, ATarget}));
}

// A container that grew with its new child may now reach past the canvas, which follows, and
// over loose blocks, which are moved clear so that they do not look part of it.
void TBlockCoding::do_WM_ADDBLOCK(const TMessageAddBlock &AMessage)
{
    DebugOutput(std::string("TBlockCoding.do_WM_ADDBLOCK - FTarget: ") + AMessage.FTarget->ClassName()
                + ", FSelected: " + AMessage.FSelected->ClassName());
    if (TBlockBase *Parent = AMessage.FTarget->Parent())
        Parent->Add(AMessage.FTarget, AMessage.FSelected);
    else
        AMessage.FTarget->Add(AMessage.FTarget, AMessage.FSelected);
    TBlockBase *Top = AMessage.FSelected;
    while (Top->Parent() && Top->Parent() != FBlockScreen.get())
        Top = Top->Parent();
    GrowTo(Top->Right(), Top->Bottom());
    if (AMessage.FTarget == FBlockScreen.get())
        return;
    std::vector<TBlockBase *> Covered;
    for (const auto &Block : FBlockScreen->Blocks())
        if (Block.get() != Top && Overlap(*Block, *Top))
            Covered.push_back(Block.get());
    for (TBlockBase *Block : Covered) {
        do_MoveClear(*Block);
        GrowTo(Block->Right(), Block->Bottom());
    }
}

void TBlockCoding::paintEvent(QPaintEvent *AEvent)
{
    const QRect Dirty = AEvent->rect();
    const qreal Ratio = devicePixelRatioF();
    const QSize Needed = (QSizeF(Dirty.size()) * Ratio).toSize();
    if (FBitmap.width() < Needed.width() || FBitmap.height() < Needed.height())
        FBitmap = QImage(Needed.expandedTo(FBitmap.size()), QImage::Format_RGB32);
    FBitmap.setDevicePixelRatio(Ratio);
    {
        QPainter Canvas(&FBitmap);
        Canvas.translate(-Dirty.topLeft());
        Canvas.setClipRect(Dirty);
        Canvas.fillRect(Dirty, FBackgroundColor);
        Canvas.setFont(FFont);
        FBlockScreen->Draw(Canvas);
    }
    // The painted part as a picture of its own over the same pixels, so that nothing is copied
    // before it reaches the screen.
    QImage Part(FBitmap.constBits(), Needed.width(), Needed.height(), FBitmap.bytesPerLine(), FBitmap.format());
    Part.setDevicePixelRatio(Ratio);
    QPainter Painter(this);
    Painter.drawImage(Dirty.topLeft(), Part);
}
