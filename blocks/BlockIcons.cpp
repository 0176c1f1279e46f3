/*
 * Paints the block kind icons at run time rather than loading them. For each kind, a transparent
 * square is sized for the pixel ratio. A rounded badge is filled in the kind's dark tone, and a
 * white sign is drawn over it. Signs and badges are indexed in the order setup, statement, if,
 * if-else, while, which matches the icon indices the block kinds use. All drawing is in logical
 * units, and the image's device pixel ratio scales it to real pixels.
 */
#include "blocks/BlockIcons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

// The badge behind each sign, a darker tone of its block's colour.
const QColor CBadges[TBlockIcons::Count] = {QColor(45, 96, 41), QColor(76, 128, 108), QColor(38, 70, 118),
                                            QColor(38, 70, 118), QColor(168, 104, 0)};

QPen SignPen(qreal AWidth)
{
    // Round caps and joins keep the short strokes soft at this small size.
    return QPen(Qt::white, AWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A start: a triangle that points right.
void DrawSetup(QPainter &APainter)
{
    QPainterPath Sign;
    Sign.moveTo(11, 8);
    Sign.lineTo(22, 15);
    Sign.lineTo(11, 22);
    Sign.closeSubpath();
    APainter.setPen(SignPen(1.5));
    APainter.setBrush(Qt::white);
    APainter.drawPath(Sign);
}

// A statement: lines of code.
void DrawExecute(QPainter &APainter)
{
    APainter.setPen(SignPen(2.2));
    APainter.drawLine(QPointF(8, 10), QPointF(22, 10));
    APainter.drawLine(QPointF(8, 15), QPointF(19, 15));
    APainter.drawLine(QPointF(8, 20), QPointF(21, 20));
}

// A question: a diamond around a question mark.
void DrawIf(QPainter &APainter)
{
    QPainterPath Diamond;
    Diamond.moveTo(15, 5);
    Diamond.lineTo(25, 15);
    Diamond.lineTo(15, 25);
    Diamond.lineTo(5, 15);
    Diamond.closeSubpath();
    APainter.setPen(SignPen(1.8));
    APainter.setBrush(Qt::NoBrush);
    APainter.drawPath(Diamond);
    QPainterPath Mark;
    Mark.moveTo(12.6, 12.6);
    Mark.cubicTo(12.6, 9.6, 17.6, 9.6, 17.6, 12.4);
    Mark.cubicTo(17.6, 14.2, 15, 14.4, 15, 16.6);
    APainter.setPen(SignPen(1.7));
    APainter.drawPath(Mark);
    APainter.setBrush(Qt::white);
    APainter.setPen(Qt::NoPen);
    APainter.drawEllipse(QPointF(15, 19.6), 1.2, 1.2);
}

void DrawArrowHead(QPainter &APainter, QPointF ATip, qreal AAngle)
{
    // The head is a filled triangle with its tip at ATip. Its base corners lie Length back along
    // AAngle ± 0.55 radians, about 31.5 degrees, so AAngle is the direction the arrow points.
    const qreal Length = 4.5;
    const qreal Spread = 0.55;
    QPainterPath Head;
    Head.moveTo(ATip);
    Head.lineTo(ATip - QPointF(Length * std::cos(AAngle - Spread), Length * std::sin(AAngle - Spread)));
    Head.lineTo(ATip - QPointF(Length * std::cos(AAngle + Spread), Length * std::sin(AAngle + Spread)));
    Head.closeSubpath();
    APainter.setBrush(Qt::white);
    APainter.drawPath(Head);
}

// A fork: one way in, two ways out.
void DrawIfElse(QPainter &APainter)
{
    APainter.setPen(SignPen(2));
    APainter.setBrush(Qt::NoBrush);
    QPainterPath Fork;
    Fork.moveTo(15, 24);
    Fork.lineTo(15, 16);
    Fork.lineTo(9, 9);
    Fork.moveTo(15, 16);
    Fork.lineTo(21, 9);
    APainter.drawPath(Fork);
    // The right branch runs from (15, 16) to (21, 9), a step of 6 right and 7 up. Mirroring it as
    // pi minus this angle gives the left branch.
    const qreal Angle = std::atan2(-7.0, 6.0);
    DrawArrowHead(APainter, QPointF(21.8, 8), Angle);
    DrawArrowHead(APainter, QPointF(8.2, 8), std::numbers::pi - Angle);
}

// A loop: a circle of arrow that comes back to its start.
void DrawWhile(QPainter &APainter)
{
    const QRectF Circle(8, 8, 14, 14);
    APainter.setPen(SignPen(2));
    APainter.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree. The arc starts at 100 degrees and sweeps 290
    // degrees counter-clockwise, so it ends at 390, which is 30 degrees.
    APainter.drawArc(Circle, 100 * 16, 290 * 16);
    const qreal End = 30.0 * std::numbers::pi / 180.0;
    // The tip lies on the radius of 7, half the circle's width, at that 30 degree end. The sine is
    // subtracted because screen y grows downward.
    const QPointF Tip(Circle.center().x() + 7 * std::cos(End), Circle.center().y() - 7 * std::sin(End));
    // Drawn counter-clockwise, so the arc ends heading up and to the left.
    DrawArrowHead(APainter, Tip, std::atan2(-std::cos(End), -std::sin(End)));
}

using TSign = void (*)(QPainter &);
const TSign CSigns[TBlockIcons::Count] = {DrawSetup, DrawExecute, DrawIf, DrawIfElse, DrawWhile};

} // namespace

std::vector<QImage> TBlockIcons::Create(qreal ARatio)
{
    std::vector<QImage> Result;
    // Logical size times the ratio, rounded, so the image has whole device pixels that cover the
    // logical icon.
    const int Pixels = static_cast<int>(std::lround(IconSize * ARatio));
    for (int Index = 0; Index < Count; ++Index) {
        QImage Icon(Pixels, Pixels, QImage::Format_ARGB32_Premultiplied);
        Icon.setDevicePixelRatio(ARatio);
        // A new QImage's memory is uninitialised, and the badge's rounded corners must stay
        // see-through.
        Icon.fill(Qt::transparent);
        QPainter Painter(&Icon);
        Painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath Badge;
        // The badge leaves a 2-unit margin on every side.
        Badge.addRoundedRect(QRectF(2, 2, IconSize - 4, IconSize - 4), 6, 6);
        Painter.fillPath(Badge, CBadges[Index]);
        CSigns[Index](Painter);
        Result.push_back(Icon);
    }
    return Result;
}
