#include "skin/SkinFrame.h"

#include <QLabel>
#include <QWidget>

#include "skin/BitmapButton.h"
#include "skin/BitmapWindow.h"

namespace {

constexpr int ClientLeft = 5;
constexpr int ClientTop = 34;
constexpr int ClientMargin = 5;
constexpr int ButtonSize = 24;
constexpr int ButtonTop = 4;
constexpr int ButtonStep = 26;
constexpr int ButtonRightGap = 30;
constexpr int TitlePixels = 13;

} // namespace

// The TBitmapWindow, title, client panel and three buttons are all children of FWindow, which
// deletes them, and TSkinFrame keeps only raw pointers to them. The constructor places only the
// title; Arrange must be called for each new window size to place the panel and buttons. The
// button lambdas capture this, so the frame must live as long as the window.
TSkinFrame::TSkinFrame(QWidget &AWindow, QPoint ATitlePos) : FWindow(AWindow)
{
    FBitmapWindow = new TBitmapWindow(&FWindow);
    FBitmapWindow->setObjectName("BitmapWindow");
    FBitmapWindow->SetBitmap(TSkinPainter::WindowSkin());
    FBitmapWindow->SetActiveMouse(true);

    FlbTitle = new QLabel(&FWindow);
    FlbTitle->setObjectName("lbTitle");
    // Titles come from pages: shown as the characters they are, never as markup.
    FlbTitle->setTextFormat(Qt::PlainText);
    FlbTitle->move(ATitlePos);
    QFont TitleFont = TSkinPainter::CaptionFont(TitlePixels);
    TitleFont.setBold(true);
    FlbTitle->setFont(TitleFont);
    FlbTitle->setStyleSheet("color: white");
    // Presses on the title pass through to the bitmap window beneath, so the window can be dragged
    // by its title.
    FlbTitle->setAttribute(Qt::WA_TransparentForMouseEvents);

    FplClient = new QWidget(&FWindow);
    FplClient->setObjectName("plClient");

    FbtMinimize = do_CreateButton("btMinimize", TSkinPainter::TGlyph::Minimize);
    FbtFullScreen = do_CreateButton("btFullScreen", TSkinPainter::TGlyph::Maximize);
    FbtClose = do_CreateButton("btClose", TSkinPainter::TGlyph::Close);
    QObject::connect(FbtMinimize, &TBitmapButton::OnClick, &FWindow, [this] { btMinimizeClick(); });
    QObject::connect(FbtFullScreen, &TBitmapButton::OnClick, &FWindow, [this] { btFullScreenClick(); });
    QObject::connect(FbtClose, &TBitmapButton::OnClick, &FWindow, [this] { btCloseClick(); });
}

TBitmapButton *TSkinFrame::do_CreateButton(const char *AName, TSkinPainter::TGlyph AGlyph)
{
    auto *Button = new TBitmapButton(&FWindow);
    Button->setObjectName(AName);
    Button->SetBitmap(TSkinPainter::ButtonStrip(AGlyph, {ButtonSize, ButtonSize}));
    Button->resize(ButtonSize, ButtonSize);
    return Button;
}

void TSkinFrame::btCloseClick()
{
    FWindow.close();
}

void TSkinFrame::btMinimizeClick()
{
    FWindow.showMinimized();
}

void TSkinFrame::btFullScreenClick()
{
    if (FWindow.isMaximized())
        FWindow.showNormal();
    else
        FWindow.showMaximized();
}

QRect TSkinFrame::ClientRect() const
{
    // Example: an 800x600 window gives QRect(5, 34, 790, 561).
    return QRect(ClientLeft, ClientTop, FWindow.width() - ClientLeft - ClientMargin,
                 FWindow.height() - ClientTop - ClientMargin);
}

void TSkinFrame::Arrange()
{
    FplClient->setGeometry(ClientRect());
    // Example: a width of 800 puts Close at x 770, full screen at 744 and minimize at 718, all at
    // y 4.
    const int Right = FWindow.width() - ButtonRightGap;
    FbtClose->move(Right, ButtonTop);
    FbtFullScreen->move(Right - ButtonStep, ButtonTop);
    FbtMinimize->move(Right - 2 * ButtonStep, ButtonTop);
    // The label is refitted to its current text, so a changed title takes its new size at the next
    // Arrange.
    FlbTitle->adjustSize();
    // The bitmap window is never raised, so after these calls the title, panel and buttons sit
    // above it, with the buttons topmost.
    FlbTitle->raise();
    FplClient->raise();
    for (TBitmapButton *Button : {FbtMinimize, FbtFullScreen, FbtClose})
        Button->raise();
}
