/*
 * Hosts the block game page in a web frame above a board output panel and relays between the page
 * and the rest of the program. A single-shot timer loads the page once after the window is made,
 * and every finished load tells the page whether a board is connected. The rp_ handlers and the
 * serial link's run-ended signal reach the page through do_TellPage, while FRun follows each run
 * so that its end is told once. The window deletes itself on close and clears the pointer
 * ShowVemtoBlock checks.
 */
#include "blocks/fmVemtoBlock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebEngineView>

#include "blocks/BoardOutputPanel.h"
#include "board/Serial.h"
#include "core/Disk.h"
#include "core/Globals.h"
#include "skin/FileChooser.h"
#include "support/DebugTools.h"
#include "web/frWeb.h"

namespace {

// The open block game window; cleared when it is freed.
QPointer<TfmVemtoBlock> VemtoBlockWindow;

} // namespace

TfmVemtoBlock::TfmVemtoBlock() : TSkinnedForm("fmVemtoBlock", "VemtoBlock", {DesignWidth, DesignHeight})
{
    // Freed on close, so each ShowVemtoBlock after a close builds a new window and loads the page
    // anew.
    setAttribute(Qt::WA_DeleteOnClose);
    lbTitle().setText("Block Coding");
    FSplitter = MakeClientSplitter(plClient());
    FfrWeb = new TfrWeb(FSplitter);
    FfrWeb->setObjectName("frWeb");
    FfrWeb->SetDisableBrowsing(true);
    FBoardOutput = new TBoardOutputPanel(FSplitter);
    FSplitter->setSizes({DesignHeight, TBoardOutputPanel::DefaultHeight});
    connect(&TSerial::Obj(), &TSerial::RunEnded, this, [this] {
        // Ended is true only while FRun holds a running program, so each run is reported ended
        // once.
        if (FRun.Ended())
            do_TellPage("vemtoBlockEnded", {});
    });
    FtmStart = new QTimer(this);
    FtmStart->setObjectName("tmStart");
    FtmStart->setSingleShot(true);
    FtmStart->setInterval(StartDelayMs);
    connect(FtmStart, &QTimer::timeout, this, &TfmVemtoBlock::tmStartTimer);
    FtmStart->start();
}

TfmVemtoBlock::~TfmVemtoBlock() = default;

TfmVemtoBlock *TfmVemtoBlock::Instance()
{
    return VemtoBlockWindow;
}

std::string TfmVemtoBlock::PageAddress()
{
    QUrl Address = QUrl::fromLocalFile(QString::fromStdString(GetExecPath() + "VemtoBlock/VemtoBlock.html"));
    // The language is percent-encoded into the query, the page's only parameter.
    Address.setQuery("language=" + QUrl::toPercentEncoding(QString::fromStdString(GetLanguage())));
    return Address.toString().toStdString();
}

void TfmVemtoBlock::resizeEvent(QResizeEvent *AEvent)
{
    TSkinnedForm::resizeEvent(AEvent);
    FSplitter->setGeometry(plClient().rect());
}

void TfmVemtoBlock::FormShow()
{
    TSkinnedForm::FormShow();
    FfrWeb->Prepare();
}

// The page is loaded straight into the browser: the frame's own navigation is off.
void TfmVemtoBlock::tmStartTimer()
{
    FtmStart->stop();
    // The timer may fire before the window is first shown, when FormShow has not yet prepared the
    // browser.
    if (!FfrWeb->Chromium())
        FfrWeb->Prepare();
    const std::string Address = PageAddress();
    DebugOutput("TfmVemtoBlock.tmStartTimer - " + Address);
    // Connected once, as the timer fires once; a reload of the page tells it the board's state
    // again.
    connect(FfrWeb->Chromium(), &QWebEngineView::loadFinished, this,
            [this] { do_TellBoard(TSerial::Obj().Connected()); });
    FfrWeb->Chromium()->load(QUrl(QString::fromStdString(Address)));
}

void TfmVemtoBlock::rp_SaveVemtoBlock(TJsonData &AJsonData)
{
    const std::optional<std::string> FileName = TFileChooser::SaveFileName(this, "xml|*.xml|All|*.*", ".xml");
    if (!FileName) {
        do_TellPage("vemtoBlockSaved", {"cancelled", ""});
        return;
    }
    const bool Saved = SaveTextToUTF8(*FileName, AJsonData.Values("Text"));
    do_TellPage("vemtoBlockSaved", {Saved ? "saved" : "failed", QString::fromStdString(*FileName)});
}

void TfmVemtoBlock::rp_PortOpened(TJsonData &)
{
    do_TellBoard(true);
}

void TfmVemtoBlock::rp_PortClosed(TJsonData &)
{
    do_TellBoard(false);
}

// The page knows whether the program is its own; the window follows every run to its end.
void TfmVemtoBlock::rp_RunCode(TJsonData &)
{
    FRun.Started();
    do_TellPage("vemtoBlockRan", {});
}

void TfmVemtoBlock::rp_BoardError(TJsonData &AJsonData)
{
    FRun.Error(AJsonData.Values("Error"), AJsonData.Values("Message"), 0);
    do_TellPage("vemtoBlockError",
                {QString::fromStdString(AJsonData.Values("Error")), QString::fromStdString(AJsonData.Values("Message")),
                 QString::fromStdString(AJsonData.Values("Line"))});
}

void TfmVemtoBlock::do_TellBoard(bool AConnected)
{
    do_TellPage("vemtoBlockBoard", {AConnected});
}

void TfmVemtoBlock::rp_Terminate(TJsonData &)
{
    close();
}

void TfmVemtoBlock::FormClose()
{
    TSkinnedForm::FormClose();
    // The next ShowVemtoBlock then makes a new window instead of showing this closing one.
    VemtoBlockWindow = nullptr;
}

void TfmVemtoBlock::do_TellPage(const std::string &AFunction, const QJsonArray &AArguments)
{
    // The compact array loses its brackets to become the argument list: ["cancelled",""] gives
    // vemtoBlockSaved("cancelled",""), and an empty array gives a call with no arguments.
    const QByteArray Arguments = QJsonDocument(AArguments).toJson(QJsonDocument::Compact);
    FfrWeb->RunJS("typeof " + AFunction + " === \"function\" && " + AFunction + "("
                  + Arguments.mid(1, Arguments.size() - 2).toStdString() + ")");
}

void ShowVemtoBlock()
{
    if (!VemtoBlockWindow)
        VemtoBlockWindow = new TfmVemtoBlock;
    VemtoBlockWindow->ShowInFront();
}
