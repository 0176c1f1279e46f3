/*
 * Draws the skin in code. WindowSkin is the square picture that SkinFrame hands to the bitmap
 * window. ButtonStrip and CaptionStrip both go through DrawStrip, which paints four cells side by
 * side from a look function. State 0 is normal, 1 under the mouse, 2 pressed and 3 disabled. The
 * two font helpers give family lists that are tried in order.
 */
#include "skin/SkinPainter.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

constexpr int CSkinSize = 120;
constexpr int CTitleHeight = 40;
constexpr int CBorderWidth = 4;

// Face, sign and outline colours of one button state.
struct TButtonLook {
    QColor Face;
    QColor Sign;
    // Looks that give only a face and a sign take this default outline.
    QColor Outline = TSkinPainter::OutlineColor();
};

using TLookOfState = std::function<TButtonLook(int AState)>;

const QColor CDisabledFace(0x8e, 0x9a, 0xa6);
const QColor CDisabledSign(0xc8, 0xcf, 0xd6);

// The close button turns red under the mouse and when pressed; the other buttons turn blue.
TButtonLook LookOf(TSkinPainter::TGlyph AGlyph, int AState)
{
    const bool Close = AGlyph == TSkinPainter::TGlyph::Close;
    switch (AState) {
    case 1:
        return {Close ? QColor(0xe8, 0x48, 0x3f) : QColor(0x4a, 0x8a, 0xcf), Qt::white};
    case 2:
        return {Close ? QColor(0xb8, 0x2c, 0x25) : QColor(0x1d, 0x55, 0x8f), Qt::white};
    case 3:
        return {CDisabledFace, CDisabledSign};
    default:
        // State 0 and any unknown state use the title colour. On ButtonStrip's title-coloured
        // background, only the white sign then shows.
        return {TSkinPainter::TitleColor(), Qt::white};
    }
}

// A face of its own colour: lighter under the mouse, darker while pressed, grey when disabled.
TButtonLook FaceLook(const QColor &AFace, int AState)
{
    switch (AState) {
    case 1:
        // Each outline is darker than its face, so the rounded edge stays visible on the
        // transparent background.
        return {AFace.lighter(118), Qt::white, AFace.darker(160)};
    case 2:
        return {AFace.darker(125), Qt::white, AFace.darker(180)};
    case 3:
        return {CDisabledFace, CDisabledSign, CDisabledFace.darker(130)};
    default:
        return {AFace, Qt::white, AFace.darker(160)};
    }
}

void DrawSign(QPainter &APainter, TSkinPainter::TGlyph AGlyph, const QRectF &ACell, const QColor &AColor)
{
    // The sign box is 0.36 of the shorter side. For example, a 24px cell gives an 8.64px box
    // centred at 12,12.
    const qreal Side = std::min(ACell.width(), ACell.height()) * 0.36;
    const QRectF Box(ACell.center().x() - Side / 2, ACell.center().y() - Side / 2, Side, Side);
    APainter.setPen(QPen(AColor, 1.6, Qt::SolidLine, Qt::SquareCap));
    APainter.setBrush(Qt::NoBrush);
    switch (AGlyph) {
    case TSkinPainter::TGlyph::Minimize:
        APainter.drawLine(QPointF(Box.left(), Box.bottom()), QPointF(Box.right(), Box.bottom()));
        break;
    case TSkinPainter::TGlyph::Maximize:
        APainter.drawRect(Box);
        break;
    case TSkinPainter::TGlyph::Restore: {
        // The front square is offset by a quarter side, and the polyline draws only the rear
        // square's visible top and right edges. For a 24px cell, the offset is 2.16px.
        const qreal Shift = Side / 4;
        APainter.drawRect(Box.adjusted(0, Shift, -Shift, 0));
        APainter.drawPolyline(
            QPolygonF({QPointF(Box.left() + Shift, Box.top() + Shift), QPointF(Box.left() + Shift, Box.top()),
                       QPointF(Box.right(), Box.top()), QPointF(Box.right(), Box.bottom() - Shift),
                       QPointF(Box.right() - Shift, Box.bottom() - Shift)}));
        break;
    }
    case TSkinPainter::TGlyph::Close:
        APainter.drawLine(Box.topLeft(), Box.bottomRight());
        APainter.drawLine(Box.topRight(), Box.bottomLeft());
        break;
    case TSkinPainter::TGlyph::Caption:
        // DrawStrip never draws a sign for Caption; this case only completes the switch.
        break;
    }
}

// The four state pictures side by side, drawn at ARatio device pixels per pixel.
QImage DrawStrip(TSkinPainter::TGlyph AGlyph, QSize ACell, qreal ARatio, const QColor &ABackground,
                 const TLookOfState &ALookOf)
{
    // The image is sized in device pixels: 24x24 cells at ratio 2 give 192x48. Because the ratio
    // is recorded on the image, painting stays in logical coordinates of 96x24.
    QImage Result((QSizeF(ACell.width() * 4, ACell.height()) * ARatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    Result.setDevicePixelRatio(ARatio);
    // ButtonStrip fills with the title colour; CaptionStrip stays transparent so its rounded
    // corners show what lies beneath.
    Result.fill(ABackground);
    QPainter Painter(&Result);
    Painter.setRenderHint(QPainter::Antialiasing);
    for (int State = 0; State < 4; ++State) {
        const TButtonLook Look = ALookOf(State);
        // Each state's cell starts at State times the cell width, for example x 48 for state 2
        // with 24px cells.
        const QRectF Cell(State * ACell.width(), 0, ACell.width(), ACell.height());
        if (AGlyph == TSkinPainter::TGlyph::Caption) {
            QPainterPath Face;
            // The half-pixel inset puts the 1px outline on pixel centres, so it stays inside the
            // cell.
            Face.addRoundedRect(Cell.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            Painter.fillPath(Face, Look.Face);
            Painter.setPen(QPen(Look.Outline, 1));
            Painter.drawPath(Face);
        } else {
            Painter.fillRect(Cell, Look.Face);
            DrawSign(Painter, AGlyph, Cell, Look.Sign);
        }
    }
    return Result;
}

} // namespace

QImage TSkinPainter::WindowSkin()
{
    QImage Result(CSkinSize, CSkinSize, QImage::Format_ARGB32_Premultiplied);
    Result.fill(ContentColor());
    QPainter Painter(&Result);
    // A 40-row title band and 4px left, right and bottom borders in the title colour surround the
    // content colour.
    Painter.fillRect(0, 0, CSkinSize, CTitleHeight, TitleColor());
    Painter.fillRect(0, 0, CBorderWidth, CSkinSize, TitleColor());
    Painter.fillRect(CSkinSize - CBorderWidth, 0, CBorderWidth, CSkinSize, TitleColor());
    Painter.fillRect(0, CSkinSize - CBorderWidth, CSkinSize, CBorderWidth, TitleColor());
    Painter.setPen(OutlineColor());
    // Drawn at 119 by 119, the 1px pen covers pixels 0 to 119, the picture's outermost ring.
    Painter.drawRect(0, 0, CSkinSize - 1, CSkinSize - 1);
    return Result;
}

QImage TSkinPainter::ButtonStrip(TGlyph AGlyph, QSize ACell)
{
    return DrawStrip(AGlyph, ACell, 1.0, TitleColor(), [AGlyph](int AState) { return LookOf(AGlyph, AState); });
}

QImage TSkinPainter::CaptionStrip(QSize ACell, const QColor &AFace, qreal ARatio)
{
    return DrawStrip(TGlyph::Caption, ACell, ARatio, Qt::transparent,
                     [AFace](int AState) { return FaceLook(AFace, AState); });
}

QFont TSkinPainter::CodeFont(int APixelSize)
{
    QFont Result;
    // If no listed family is installed, the style hint and fixed pitch steer Qt's fallback to a
    // monospace font.
    Result.setFamilies({"DejaVu Sans Mono", "Liberation Mono", "Consolas", "NanumGothicCoding", "Monospace"});
    Result.setStyleHint(QFont::Monospace);
    Result.setFixedPitch(true);
    Result.setPixelSize(APixelSize);
    return Result;
}

QFont TSkinPainter::CaptionFont(int APixelSize)
{
    QFont Result;
    // Korean-capable families come first, then general sans fonts as the fallback.
    Result.setFamilies({"NanumGothic", "NanumBarunGothic", "Noto Sans CJK KR", "DejaVu Sans", "sans-serif"});
    Result.setPixelSize(APixelSize);
    return Result;
}
