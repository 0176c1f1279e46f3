/*
 * Builds a frameless window from child widgets: a bitmap frame, a title label, a client panel and
 * three bitmap buttons wired to minimise, maximise and close. The constructor only creates them;
 * resizeEvent places them on every resize. A show the program asks for restores the saved
 * placement, and an accepted close saves it, both through the settings folder.
 */
#include "blocks/SkinnedForm.h"

#include <QCloseEvent>
#include <QLabel>
#include <QShowEvent>

#include <algorithm>

#include "blocks/BitmapButton.h"
#include "blocks/BitmapWindow.h"
#include "core/Disk.h"
#include "core/FormUtils.h"
#include "core/Globals.h"

namespace {

// Layout in pixels: the client panel is inset from the window by these edges, and the buttons sit
// CButtonStep apart leftwards from CButtonRightGap off the right edge.
constexpr int CClientLeft = 5;
constexpr int CClientTop = 34;
constexpr int CClientMargin = 5;
constexpr int CButtonSize = 24;
constexpr int CButtonTop = 4;
constexpr int CButtonStep = 26;
constexpr int CButtonRightGap = 30;
constexpr QPoint CTitlePos(34, 9);
constexpr int CTitlePixels = 13;

} // namespace

TSkinnedForm::TSkinnedForm(const char *AName, const std::string &ACaption, QSize ADesignSize)
    : TMultiLanguageForm(nullptr, Qt::Window | Qt::FramelessWindowHint), FDesignSize(ADesignSize)
{
    setObjectName(AName);
    setWindowTitle(QString::fromStdString(ACaption));
    resize(ADesignSize);

    FBitmapWindow = new TBitmapWindow(this);
    FBitmapWindow->setObjectName("BitmapWindow");
    FBitmapWindow->SetBitmap(TSkinPainter::WindowSkin());
    FBitmapWindow->SetActiveMouse(true);

    FlbTitle = new QLabel(this);
    FlbTitle->setObjectName("lbTitle");
    FlbTitle->move(CTitlePos);
    QFont TitleFont = TSkinPainter::CaptionFont(CTitlePixels);
    TitleFont.setBold(true);
    FlbTitle->setFont(TitleFont);
    FlbTitle->setStyleSheet("color: white");
    // Presses on the title pass through to the frame window beneath it.
    FlbTitle->setAttribute(Qt::WA_TransparentForMouseEvents);

    FplClient = new QWidget(this);
    FplClient->setObjectName("plClient");

    FbtMinimize = do_CreateButton("btMinimize", TSkinPainter::TGlyph::Minimize);
    FbtFullScreen = do_CreateButton("btFullScreen", TSkinPainter::TGlyph::Maximize);
    FbtClose = do_CreateButton("btClose", TSkinPainter::TGlyph::Close);
    connect(FbtMinimize, &TBitmapButton::OnClick, this, &TSkinnedForm::btMinimizeClick);
    connect(FbtFullScreen, &TBitmapButton::OnClick, this, &TSkinnedForm::btFullScreenClick);
    connect(FbtClose, &TBitmapButton::OnClick, this, &TSkinnedForm::btCloseClick);
}

TSkinnedForm::~TSkinnedForm() = default;

TBitmapButton *TSkinnedForm::do_CreateButton(const char *AName, TSkinPainter::TGlyph AGlyph)
{
    auto *Button = new TBitmapButton(this);
    Button->setObjectName(AName);
    Button->SetBitmap(TSkinPainter::ButtonStrip(AGlyph, {CButtonSize, CButtonSize}));
    return Button;
}

void TSkinnedForm::btCloseClick()
{
    close();
}

void TSkinnedForm::btMinimizeClick()
{
    showMinimized();
}

void TSkinnedForm::btFullScreenClick()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void TSkinnedForm::ShowInFront()
{
    // A minimised window is restored before it is raised and activated.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TSkinnedForm::rp_Finalize(TJsonData &)
{
    close();
}

void TSkinnedForm::FormShow()
{
    LoadFormPosition(GetSettingsFolder(), *this, FDesignSize.width(), FDesignSize.height());
    // A placement smaller than the design size is grown to it, except when maximised.
    if (!isMaximized())
        resize(std::max(width(), FDesignSize.width()), std::max(height(), FDesignSize.height()));
    set_language(GetLanguage());
}

void TSkinnedForm::FormClose()
{
    // Only a placement at least the design size is stored, so a shrunken window never becomes the
    // saved placement.
    if (width() >= FDesignSize.width() && height() >= FDesignSize.height())
        SaveFormPosition(GetSettingsFolder(), *this);
}

void TSkinnedForm::showEvent(QShowEvent *AEvent)
{
    TMultiLanguageForm::showEvent(AEvent);
    // Spontaneous shows come from the window system, such as a restore from minimised; only the
    // program's own show reloads the placement.
    if (!AEvent->spontaneous())
        FormShow();
}

void TSkinnedForm::closeEvent(QCloseEvent *AEvent)
{
    TMultiLanguageForm::closeEvent(AEvent);
    // A close the base class refused leaves the placement unsaved.
    if (AEvent->isAccepted())
        FormClose();
}

// The frame follows the window by itself; the client panel and the buttons keep their
// distances to the edges they are anchored to.
void TSkinnedForm::resizeEvent(QResizeEvent *AEvent)
{
    TMultiLanguageForm::resizeEvent(AEvent);
    // Example: at 1024 by 768 the client panel is 1014 by 729 at (5, 34), and close, full-screen
    // and minimise sit at x 994, 968 and 942.
    FplClient->setGeometry(CClientLeft, CClientTop, width() - CClientLeft - CClientMargin,
                           height() - CClientTop - CClientMargin);
    const int Right = width() - CButtonRightGap;
    FbtClose->move(Right, CButtonTop);
    FbtFullScreen->move(Right - CButtonStep, CButtonTop);
    FbtMinimize->move(Right - 2 * CButtonStep, CButtonTop);
    // Raised in this order, the buttons end on top, and the frame window, never raised, stays
    // beneath everything.
    FlbTitle->adjustSize();
    FlbTitle->raise();
    FplClient->raise();
    for (TBitmapButton *Button : {FbtMinimize, FbtFullScreen, FbtClose})
        Button->raise();
}
