#include "blocks/frBlockCoding.h"

#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "blocks/BlockCoding.h"
#include "blocks/BlockIcons.h"
#include "blocks/BlockScreen.h"
#include "blocks/BlockSetReader.h"
#include "blocks/BlockSetup.h"
#include "board/Serial.h"
#include "core/Core.h"
#include "core/Disk.h"
#include "core/Globals.h"
#include "core/MultiLanguage.h"
#include "skin/BitmapButton.h"
#include "skin/SkinPainter.h"
#include "support/DebugTools.h"
#include "support/NamedShareMemory.h"
#include "support/ZunaLibBase.h"

namespace {

const QColor CToolbarColor(67, 53, 55);
const QColor CStatusColor(236, 230, 214);
const QColor CRunFace(54, 140, 74);
const QColor CStopFace(196, 64, 52);
const QColor CShowCodeFace(47, 111, 179);
const QColor CCloseFace(112, 108, 120);
constexpr QSize CButtonSize(77, 26);
constexpr int CButtonTop = 9;
constexpr int CCloseRightGap = 85;
constexpr int CStatusLeft = 296;
constexpr int CStatusGap = 10;
// One wheel turn moves the canvas by one block bar.
constexpr int CScrollLine = 32;

} // namespace

TfrBlockCoding::TfrBlockCoding(QWidget *AParent) : TMultiLanguageFrame(AParent)
{
    setObjectName("frBlockCoding");
    resize(DesignWidth, DesignHeight);
    do_CreateLayout();
    do_UpdatePictures();
    connect(&TSerial::Obj(), &TSerial::RunEnded, this, &TfrBlockCoding::BoardRunEnded);
}

TfrBlockCoding::~TfrBlockCoding() = default;

void TfrBlockCoding::do_CreateLayout()
{
    FPanel1 = new QWidget(this);
    FPanel1->setObjectName("Panel1");
    FPanel1->setAutoFillBackground(true);
    FPanel1->setPalette(QPalette(CToolbarColor));

    FbtRun = do_CreateButton("btRun", "실행", 8);
    FbtStop = do_CreateButton("btStop", "멈추기", 91);
    FbtShowCode = do_CreateButton("btShowCode", "소스보기", 208);
    QFont ShowCodeFont = FbtShowCode->font();
    ShowCodeFont.setFamilies({"Tahoma", "DejaVu Sans", "NanumGothic"});
    ShowCodeFont.setPixelSize(11);
    FbtShowCode->setFont(ShowCodeFont);
    FbtClose = do_CreateButton("btClose", "종료", DesignWidth - CCloseRightGap);
    connect(FbtRun, &TBitmapButton::OnClick, this, &TfrBlockCoding::btRunClick);
    connect(FbtStop, &TBitmapButton::OnClick, this, &TfrBlockCoding::btStopClick);
    connect(FbtShowCode, &TBitmapButton::OnClick, this, &TfrBlockCoding::btShowCodeClick);
    connect(FbtClose, &TBitmapButton::OnClick, this, &TfrBlockCoding::btCloseClick);

    FlbStatus = new QLabel(FPanel1);
    FlbStatus->setObjectName("lbStatus");
    // The status names blocks by the titles their file gives: text, never markup.
    FlbStatus->setTextFormat(Qt::PlainText);
    FlbStatus->setFont(TSkinPainter::CaptionFont(13));
    FlbStatus->setWordWrap(true);
    QPalette StatusPalette = FlbStatus->palette();
    StatusPalette.setColor(QPalette::WindowText, CStatusColor);
    FlbStatus->setPalette(StatusPalette);

    FScrollBox = new QScrollArea(this);
    FScrollBox->setObjectName("ScrollBox");
    FScrollBox->setFrameShape(QFrame::NoFrame);
    FScrollBox->setWidgetResizable(false);
    FScrollBox->viewport()->setAutoFillBackground(true);
    FScrollBox->viewport()->setPalette(QPalette(Qt::white));
    FScrollBox->verticalScrollBar()->setSingleStep(CScrollLine);
    FScrollBox->horizontalScrollBar()->setSingleStep(CScrollLine);
    FBlockCoding = new TBlockCoding;
    FBlockCoding->setObjectName("BlockCoding");
    FBlockCoding->SetImageList(&FImageList);
    FScrollBox->setWidget(FBlockCoding);
    FScrollBox->viewport()->installEventFilter(this);
    FBlockCoding->installEventFilter(this);
    // The advice after a missed drop stands until a drop works; what was said before it comes back.
    connect(FBlockCoding, &TBlockCoding::DropMissed, this, [this] {
        const std::string Missed = do_DropMissedText();
        if (Status() != Missed)
            FStatusBeforeMiss = Status();
        do_ShowStatus(Missed);
    });
    connect(FBlockCoding, &TBlockCoding::DropWorked, this, [this] {
        if (Status() == do_DropMissedText())
            do_ShowStatus(FStatusBeforeMiss);
    });
}

TBitmapButton *TfrBlockCoding::do_CreateButton(const char *AName, const char *ACaption, int ALeft)
{
    auto *Button = new TBitmapButton(FPanel1);
    Button->setObjectName(AName);
    Button->SetCaption(ACaption);
    QPalette Palette = Button->palette();
    Palette.setColor(QPalette::WindowText, Qt::white);
    Button->setPalette(Palette);
    Button->setGeometry(QRect(QPoint(ALeft, CButtonTop), CButtonSize));
    return Button;
}

void TfrBlockCoding::do_UpdatePictures()
{
    const qreal Ratio = devicePixelRatioF();
    if (Ratio == FPictureRatio)
        return;
    FPictureRatio = Ratio;
    FImageList = TBlockIcons::Create(Ratio);
    FbtRun->SetBitmap(TSkinPainter::CaptionStrip(CButtonSize, CRunFace, Ratio));
    FbtStop->SetBitmap(TSkinPainter::CaptionStrip(CButtonSize, CStopFace, Ratio));
    FbtShowCode->SetBitmap(TSkinPainter::CaptionStrip(CButtonSize, CShowCodeFace, Ratio));
    FbtClose->SetBitmap(TSkinPainter::CaptionStrip(CButtonSize, CCloseFace, Ratio));
    FBlockCoding->update();
}

void TfrBlockCoding::resizeEvent(QResizeEvent *AEvent)
{
    TMultiLanguageFrame::resizeEvent(AEvent);
    FPanel1->setGeometry(0, 0, width(), ToolbarHeight);
    FbtClose->move(width() - CCloseRightGap, CButtonTop);
    FlbStatus->setGeometry(CStatusLeft, 0, std::max(0, FbtClose->x() - CStatusGap - CStatusLeft), ToolbarHeight);
    FScrollBox->setGeometry(0, ToolbarHeight, width(), std::max(0, height() - ToolbarHeight));
}

void TfrBlockCoding::showEvent(QShowEvent *AEvent)
{
    TMultiLanguageFrame::showEvent(AEvent);
    do_UpdatePictures();
}

bool TfrBlockCoding::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::Wheel) {
        ScrollBoxMouseWheel(static_cast<const QWheelEvent &>(*AEvent));
        return true;
    }
    return TMultiLanguageFrame::eventFilter(AWatched, AEvent);
}

// One line per wheel event, whatever its size; a sideways wheel moves sideways.
void TfrBlockCoding::ScrollBoxMouseWheel(const QWheelEvent &AEvent)
{
    const QPoint Delta = AEvent.angleDelta();
    QScrollBar *Bar = FScrollBox->verticalScrollBar();
    int Turn = Delta.y();
    if (Delta.y() == 0 && Delta.x() != 0) {
        Bar = FScrollBox->horizontalScrollBar();
        Turn = Delta.x();
    }
    Bar->triggerAction(Turn >= 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
}

// The lessons are written for the ESP32 board, whose folders hold their block sets; until the
// board has said what it is, the plain language folder is asked first and the board's folder
// next, as the plain folder's pages forward to the board's. What is wrong with the set is told
// in one message naming it, for the teacher who wrote it; the blocks that are sound still load.
void TfrBlockCoding::LoadBlocks(const std::string &AID)
{
    const std::string Name = AID + ".json";
    std::vector<std::string> Folders{GetBlockCodesPath()};
    if (GetBoardType() != "Toru")
        Folders.push_back(TextBeforeLast(GetContentPath(), "/") + "-Toru/blockcodes/");
    TBlockSetReader Reader;
    bool Found = false;
    for (const std::string &Folder : Folders) {
        const std::string FileName = FileInFolder(Folder, Name);
        if (FileName.empty()) {
            DebugOutput("TfrBlockCoding.LoadBlocks - not a block set name: " + AID);
            break;
        }
        TBlockSetReader Candidate;
        Found = Candidate.ReadFile(FileName);
        if (Found || Folder == Folders.front())
            Reader = std::move(Candidate);
        if (Found)
            break;
    }
    const int Count = FBlockCoding->BlockScreen().Load(Reader);
    FScrollBox->horizontalScrollBar()->setValue(0);
    FScrollBox->verticalScrollBar()->setValue(0);
    FLoadMessage = Reader.Message(AID);
    if (FLoadBox && FLoadMessage.empty())
        FLoadBox->close();
    if (!FLoadMessage.empty()) {
        DebugOutput("TfrBlockCoding.LoadBlocks - " + FLoadMessage);
        do_ShowStatus(FLoadMessage);
        do_ShowLoadMessage();
    } else if (Count == 0) {
        FLoadMessage = FillPlaces(GetLanguageString("BlockSetMissing"), {AID});
        do_ShowStatus(FLoadMessage);
    } else {
        do_ShowStatus(GetLanguageString("BlockLoaded"));
    }
    show();
}

std::string TfrBlockCoding::do_DropMissedText()
{
    return GetLanguageString("BlockDropMissed");
}

std::string TfrBlockCoding::Status() const
{
    return FlbStatus->text().toStdString();
}

void TfrBlockCoding::do_ShowStatus(const std::string &AText)
{
    FlbStatus->setText(QString::fromStdString(AText));
    FlbStatus->setToolTip(Qt::convertFromPlainText(FlbStatus->text()));
}

void TfrBlockCoding::do_ShowLoadMessage()
{
    if (!FLoadBox) {
        FLoadBox = new QMessageBox(QMessageBox::Warning, QString(), QString(), QMessageBox::Ok, window());
        FLoadBox->setObjectName("LoadMessage");
        // The message quotes the block set's name and its blocks' titles as they stand.
        FLoadBox->setTextFormat(Qt::PlainText);
        FLoadBox->setAttribute(Qt::WA_DeleteOnClose);
        FLoadBox->setWindowModality(Qt::NonModal);
    }
    FLoadBox->setWindowTitle(window()->windowTitle());
    FLoadBox->setText(QString::fromStdString(FLoadMessage));
    FLoadBox->show();
    FLoadBox->raise();
}

// Only a program that can do something is sent: the start block must hold blocks. Blocks left
// outside it are counted, so that the student knows why they do not run.
void TfrBlockCoding::btRunClick()
{
    TBlockScreen &Screen = FBlockCoding->BlockScreen();
    const TBlockSetup *Program = Screen.ProgramBlock();
    if (!TSerial::Obj().Connected()) {
        do_ShowStatus(GetLanguageString("BlockNoBoard"));
        return;
    }
    if (!Program) {
        do_ShowStatus(GetLanguageString("BlockNoProgram"));
        return;
    }
    if (Program->Blocks().empty()) {
        do_ShowStatus(GetLanguageString("BlockEmptyStart"));
        return;
    }
    TSerial::Obj().RunCode(FBlockCoding->Code(), true);
    FRun.Started();
    do_ShowRunState();
}

void TfrBlockCoding::btStopClick()
{
    TSerial::Obj().Stop();
    TSerial::Obj().WriteLn("turnoff_pins()");
    if (!TSerial::Obj().Connected()) {
        do_ShowStatus(GetLanguageString("BlockNoBoard"));
        return;
    }
    FRun.StopAsked();
    do_ShowStatus(GetLanguageString("BlockStopped"));
}

void TfrBlockCoding::BoardRunEnded()
{
    if (FRun.Ended())
        do_ShowRunState();
}

void TfrBlockCoding::do_ShowRunState()
{
    switch (FRun.State()) {
    case TRunWatch::TState::rsRunning: {
        std::string Text = GetLanguageString("BlockRunning");
        if (const int LeftOut = FBlockCoding->BlockScreen().LeftOutCount(); LeftOut > 0)
            Text += " " + FillPlaces(GetLanguageString("BlockLeftOut"), {std::to_string(LeftOut)});
        do_ShowStatus(Text);
        break;
    }
    case TRunWatch::TState::rsDone:
        do_ShowStatus(GetLanguageString("BlockDone"));
        break;
    case TRunWatch::TState::rsStopped:
        do_ShowStatus(GetLanguageString("BlockStopped"));
        break;
    case TRunWatch::TState::rsFailed:
        if (FRun.ErrorLine() > 0)
            do_ShowStatus(
                FillPlaces(GetLanguageString("BlockFailedAt"), {std::to_string(FRun.ErrorLine()), FRun.ErrorText()}));
        else
            do_ShowStatus(FillPlaces(GetLanguageString("BlockBoardError"), {FRun.ErrorText()}));
        break;
    case TRunWatch::TState::rsIdle:
        break;
    }
}

void TfrBlockCoding::btShowCodeClick()
{
    TNamedShareMemory::Write("editor.filename", "block_coding.py");
    TNamedShareMemory::Write("editor.text", FBlockCoding->Code());
    TCore::Obj().View().sp_ShowEditor();
}

void TfrBlockCoding::btCloseClick()
{
    hide();
    TCore::Obj().View().sp_Refresh();
}

// An error of the program Run sent ends its run, at its line; one of a program sent from
// elsewhere is shown as the board reported it.
void TfrBlockCoding::rp_BoardError(TJsonData &AJsonData)
{
    if (!isVisible())
        return;
    const std::string Error = AJsonData.Values("Error");
    // Stop switches the pins off with a function of the board library, which a fresh board
    // lacks; what the student needs then is the library, not the name of the missing function.
    if (Error == "NameError" && AJsonData.Values("Message").find("'turnoff_pins'") != std::string::npos) {
        do_ShowStatus(GetLanguageString("BlockNoLibrary"));
        return;
    }
    int Line = 0;
    try {
        Line = AJsonData.Integers("Line");
    } catch (const std::exception &) {
        Line = 0;
    }
    if (FRun.Error(Error, AJsonData.Values("Message"), Line)) {
        do_ShowRunState();
        return;
    }
    if (Error == "KeyboardInterrupt")
        return;
    do_ShowStatus(FillPlaces(GetLanguageString("BlockBoardError"), {Error + ": " + AJsonData.Values("Message")}));
}
