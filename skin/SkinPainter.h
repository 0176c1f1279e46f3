#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>

// Draws the pictures of the skinned windows in code: the nine-cell frame skin and the
// four-state strips of the bitmap buttons, flat and in one colour scheme.
class TSkinPainter
{
public:
    // The sign a button strip carries; Caption leaves the face plain for a caption on top.
    enum class TGlyph { Caption, Minimize, Maximize, Restore, Close };

    // The frame skin: 120 by 120, cut into 40 by 40 cells, with a 40 pixel title band on top.
    static QImage WindowSkin();

    // Four state pictures side by side (normal, hover, pressed, disabled), each ACell large.
    static QImage ButtonStrip(TGlyph AGlyph, QSize ACell);
    // Four caption faces of the colour AFace on a transparent ground, drawn at ARatio device
    // pixels per pixel so that they stay sharp on dense screens.
    static QImage CaptionStrip(QSize ACell, const QColor &AFace, qreal ARatio);

    // A font that shows Korean captions, falling back to any sans-serif face.
    static QFont CaptionFont(int APixelSize);
    // The font of code and of what boards print: a Latin monospace face first, as Korean faces
    // draw the backslash as the won sign, with Korean from the Korean coding face.
    static QFont CodeFont(int APixelSize);

    static QColor TitleColor() { return QColor(0x2f, 0x6f, 0xb3); }
    static QColor OutlineColor() { return QColor(0x1f, 0x4f, 0x85); }
    static QColor ContentColor() { return QColor(0xf4, 0xf6, 0xf8); }
};
