#include "skin/BitmapButton.h"

#include "skin/SkinPainter.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int CStateCount = 4;
constexpr int CDisabledIndex = 3;
constexpr int CPressedIndex = 2;
constexpr int CMouseOverIndex = 1;

} // namespace

TBitmapButton::TBitmapButton(QWidget *AParent) : QWidget(AParent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(TSkinPainter::CaptionFont(12));
}

void TBitmapButton::SetBitmap(const QImage &AValue)
{
    if (!AValue.isNull()) {
        FBitmap = AValue.convertToFormat(QImage::Format_ARGB32);
        ReloadBitmap();
        return;
    }
    FBitmap = QImage();
    FBitmaps.fill(QImage());
    update();
}

void TBitmapButton::SetBitmapIndex(int AValue)
{
    FBitmapIndex = AValue;
    if (FMenualDisplay)
        update();
}

void TBitmapButton::SetMenualDisplay(bool AValue)
{
    FMenualDisplay = AValue;
    update();
}

void TBitmapButton::SetTransparent(bool AValue)
{
    FTransparent = AValue;
    update();
}

void TBitmapButton::SetTransparentColor(const QColor &AValue)
{
    FTransparentColor = AValue;
    update();
}

void TBitmapButton::SetUseBackgroundColor(bool AValue)
{
    FUseBackgroundColor = AValue;
    update();
}

void TBitmapButton::SetBackgroundColor(const QColor &AValue)
{
    FBackgroundColor = AValue;
    update();
}

void TBitmapButton::SetCaption(const std::string &AValue)
{
    FCaption = AValue;
    update();
}

int TBitmapButton::StateIndex() const
{
    if (!isEnabled())
        return CDisabledIndex;
    if (FMenualDisplay)
        return FBitmapIndex;
    if (FIsMouseDown)
        return CPressedIndex;
    if (FIsMouseOver)
        return CMouseOverIndex;
    return 0;
}

QSize TBitmapButton::sizeHint() const
{
    if (FBitmap.isNull())
        return QWidget::sizeHint();
    return StateSize();
}

// One state picture's size in pixels of the screen; a strip drawn for a dense screen carries
// more device pixels per pixel.
QSize TBitmapButton::StateSize() const
{
    const QSizeF Strip = FBitmap.deviceIndependentSize();
    return QSize(static_cast<int>(Strip.width()) / CStateCount, static_cast<int>(Strip.height()));
}

void TBitmapButton::changeEvent(QEvent *AEvent)
{
    QWidget::changeEvent(AEvent);
    if (AEvent->type() == QEvent::EnabledChange)
        update();
}

void TBitmapButton::enterEvent(QEnterEvent *AEvent)
{
    FIsMouseOver = true;
    update();
    QWidget::enterEvent(AEvent);
}

void TBitmapButton::leaveEvent(QEvent *AEvent)
{
    FIsMouseOver = false;
    update();
    QWidget::leaveEvent(AEvent);
}

// The press is kept here rather than passed on, so that a press on a button never reaches the
// skinned surface beneath it and starts moving the window.
void TBitmapButton::mousePressEvent(QMouseEvent *AEvent)
{
    FIsMouseDown = true;
    update();
    AEvent->accept();
}

void TBitmapButton::mouseReleaseEvent(QMouseEvent *AEvent)
{
    const bool WasDown = FIsMouseDown;
    FIsMouseDown = false;
    update();
    AEvent->accept();
    // Emitted last: a click handler may close the window and free this button.
    if (WasDown && AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint()))
        emit OnClick();
}

void TBitmapButton::paintEvent(QPaintEvent *)
{
    if (FBitmap.width() * FBitmap.height() == 0)
        return;
    const int Index = StateIndex();
    if (FBitmapIsChanged) {
        FBitmapIsChanged = false;
        CutBitmaps();
    }
    const qreal Ratio = FBitmap.devicePixelRatio();
    const QSize Pixels = (QSizeF(size()) * Ratio).toSize();
    if (FInternalBitmap.size() != Pixels)
        FInternalBitmap = QImage(Pixels, QImage::Format_ARGB32_Premultiplied);
    FInternalBitmap.setDevicePixelRatio(Ratio);
    FInternalBitmap.fill(FUseBackgroundColor ? FBackgroundColor : QColor(Qt::transparent));
    {
        QPainter Internal(&FInternalBitmap);
        const QImage Picture = StatePicture(Index);
        if (!Picture.isNull())
            Internal.drawImage(0, 0, Picture);
    }

    QPainter Painter(this);
    Painter.drawImage(0, 0, FInternalBitmap);
    if (FCaption.empty())
        return;
    const QString Text = QString::fromStdString(FCaption);
    const QFontMetrics Metrics(font());
    const int X = (width() - Metrics.horizontalAdvance(Text)) / 2;
    const int Y = (height() - Metrics.height()) / 2;
    Painter.setFont(font());
    Painter.setPen(palette().color(QPalette::WindowText));
    Painter.drawText(X, Y + Metrics.ascent(), Text);
}

void TBitmapButton::ReloadBitmap()
{
    resize(StateSize());
    updateGeometry();
    FBitmapIsChanged = true;
    update();
}

// Each state picture is one whole cell of the strip, whatever size a layout gives the button,
// so a stretched button never shows a neighbouring state's pixels.
void TBitmapButton::CutBitmaps()
{
    const int CellWidth = FBitmap.width() / CStateCount;
    for (int Index = 0; Index < CStateCount; ++Index) {
        FBitmaps[Index] = FBitmap.copy(Index * CellWidth, 0, CellWidth, FBitmap.height());
        FBitmaps[Index].setDevicePixelRatio(FBitmap.devicePixelRatio());
    }
}

// The state picture as drawn: none for an index outside the strip, and with the transparent
// colour's pixels left out when Transparent is on.
QImage TBitmapButton::StatePicture(int AIndex) const
{
    if (AIndex < 0 || AIndex >= CStateCount)
        return QImage();
    if (!FTransparent)
        return FBitmaps[AIndex];
    QImage Result = FBitmaps[AIndex].convertToFormat(QImage::Format_ARGB32);
    const QRgb Key = FTransparentColor.rgb() & RGB_MASK;
    for (int Y = 0; Y < Result.height(); ++Y) {
        auto *Line = reinterpret_cast<QRgb *>(Result.scanLine(Y));
        for (int X = 0; X < Result.width(); ++X)
            if ((Line[X] & RGB_MASK) == Key)
                Line[X] = 0;
    }
    return Result;
}
