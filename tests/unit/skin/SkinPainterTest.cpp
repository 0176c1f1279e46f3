/*
 * Checks the images TSkinPainter draws by loading them into the skin widgets. The 120 by 120
 * window skin cuts into 40 pixel cells, and on a 300 by 200 frame the title band, the content and
 * the left outline show the painter's colours. Each button strip holds four cells of the requested
 * size, no two alike, and a button takes one cell as its size.
 */
#include "skin/SkinPainter.h"
#include "skin/BitmapButton.h"
#include "skin/BitmapWindow.h"

#include <gtest/gtest.h>

namespace {

using TGlyph = TSkinPainter::TGlyph;

TEST(SkinPainter, WindowSkinCutsIntoFortyPixelCells)
{
    const QImage Skin = TSkinPainter::WindowSkin();
    EXPECT_EQ(Skin.size(), QSize(120, 120));
    TBitmapWindow Panel;
    Panel.resize(300, 200);
    Panel.SetBitmap(Skin);
    const QImage Frame = Panel.InternalBitmap();
    EXPECT_EQ(Panel.CellWidth(), 40);
    // (150, 20) lies in the top band, rows 0 to 39; (150, 100) lies in the centre; (0, 100) lies
    // on the left edge.
    EXPECT_EQ(Frame.pixelColor(150, 20), TSkinPainter::TitleColor());
    EXPECT_EQ(Frame.pixelColor(150, 100), TSkinPainter::ContentColor());
    EXPECT_EQ(Frame.pixelColor(0, 100), TSkinPainter::OutlineColor());
}

TEST(SkinPainter, ButtonStripsShowFourDifferentStates)
{
    const struct {
        TGlyph Glyph;
        QSize Cell;
    } Cases[] = {{TGlyph::Minimize, {24, 24}},
                 {TGlyph::Maximize, {24, 24}},
                 {TGlyph::Restore, {24, 24}},
                 {TGlyph::Close, {24, 24}},
                 {TGlyph::Caption, {77, 26}}};
    for (const auto &Case : Cases) {
        SCOPED_TRACE(int(Case.Glyph));
        const QImage Strip = TSkinPainter::ButtonStrip(Case.Glyph, Case.Cell);
        TBitmapButton Button;
        Button.SetBitmap(Strip);
        EXPECT_EQ(Button.size(), Case.Cell);
        // Every pair among the four cells is compared, six pairs in all.
        for (int First = 0; First < 4; ++First)
            for (int Second = First + 1; Second < 4; ++Second)
                EXPECT_NE(Strip.copy(First * Case.Cell.width(), 0, Case.Cell.width(), Case.Cell.height()),
                          Strip.copy(Second * Case.Cell.width(), 0, Case.Cell.width(), Case.Cell.height()))
                    << "states " << First << " and " << Second << " look alike";
    }
}

} // namespace
