// Draws the program's icon at the sizes the desktop asks for and writes each as
// FOLDER/SIZExSIZE/apps/vemtocode.png, the layout of the hicolor icon theme.
// Usage: vemto_make_icons FOLDER
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// A board in a rounded tile: the chip with its pins and, over it, a "V" of two strokes that end
// in a lit LED. Drawn on a 256-unit square and scaled, so every size has the same shape.
void DrawIcon(QPainter &APainter, int ASize)
{
    APainter.setRenderHint(QPainter::Antialiasing);
    APainter.scale(ASize / 256.0, ASize / 256.0);

    QLinearGradient Tile(0, 0, 0, 256);
    Tile.setColorAt(0, QColor(0x1f, 0x8a, 0x70));
    Tile.setColorAt(1, QColor(0x10, 0x5e, 0x4c));
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(Tile);
    APainter.drawRoundedRect(QRectF(8, 8, 240, 240), 48, 48);

    APainter.setBrush(QColor(0x22, 0x2b, 0x36));
    APainter.drawRoundedRect(QRectF(64, 64, 128, 128), 14, 14);
    APainter.setBrush(QColor(0xd7, 0xdd, 0xe3));
    for (int Pin = 0; Pin < 4; ++Pin) {
        const double At = 80 + Pin * 28;
        APainter.drawRect(QRectF(At, 44, 12, 20));
        APainter.drawRect(QRectF(At, 192, 12, 20));
        APainter.drawRect(QRectF(44, At, 20, 12));
        APainter.drawRect(QRectF(192, At, 20, 12));
    }

    QPainterPath Letter;
    Letter.moveTo(92, 96);
    Letter.lineTo(128, 164);
    Letter.lineTo(164, 96);
    APainter.setBrush(Qt::NoBrush);
    APainter.setPen(QPen(QColor(0xff, 0xff, 0xff), 18, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    APainter.drawPath(Letter);

    APainter.setPen(Qt::NoPen);
    APainter.setBrush(QColor(0xff, 0xc1, 0x07));
    APainter.drawEllipse(QPointF(164, 96), 13, 13);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    QGuiApplication Application(argc, argv);
    for (const int Size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString Folder = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(Size);
        QImage Icon(Size, Size, QImage::Format_ARGB32_Premultiplied);
        Icon.fill(Qt::transparent);
        QPainter Painter(&Icon);
        DrawIcon(Painter, Size);
        Painter.end();
        if (!QDir().mkpath(Folder) || !Icon.save(Folder + "/vemtocode.png")) {
            std::fprintf(stderr, "could not write %s/vemtocode.png\n", qPrintable(Folder));
            return 1;
        }
    }
    return 0;
}
