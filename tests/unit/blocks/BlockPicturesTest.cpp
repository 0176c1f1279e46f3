/*
 * Checks the pictures drawn for the block editor at densities 1 and 2: the five block icons from
 * TBlockIcons::Create, and a caption strip from TSkinPainter shown by a TBitmapButton. At ratio 2
 * the pixel count doubles in each direction while the device-independent size stays the same. The
 * button takes its logical size from one quarter of the strip's width.
 */
#include <gtest/gtest.h>

#include "blocks/BlockIcons.h"
#include "skin/BitmapButton.h"
#include "skin/SkinPainter.h"

namespace {

TEST(BlockPictures, IconsAreDrawnAtTheScreensDensity)
{
    const std::vector<QImage> Plain = TBlockIcons::Create(1);
    const std::vector<QImage> Dense = TBlockIcons::Create(2);
    ASSERT_EQ(Plain.size(), 5u);
    ASSERT_EQ(Dense.size(), 5u);
    for (std::size_t Index = 0; Index < Dense.size(); ++Index) {
        SCOPED_TRACE(Index);
        EXPECT_EQ(Plain[Index].size(), QSize(30, 30));
        EXPECT_EQ(Dense[Index].size(), QSize(60, 60));
        EXPECT_EQ(Dense[Index].devicePixelRatio(), 2.0);
        EXPECT_EQ(Dense[Index].deviceIndependentSize(), QSizeF(30, 30));
        // Drawn again for the density, not a blown-up copy of the small picture.
        EXPECT_NE(Dense[Index], Plain[Index].scaled(60, 60).convertToFormat(Dense[Index].format()));
        // Each icon differs from every earlier one, so all five are distinct.
        for (std::size_t Other = 0; Other < Index; ++Other)
            EXPECT_NE(Plain[Index], Plain[Other]);
    }
}

TEST(BlockPictures, ADenseStripKeepsTheButtonsSize)
{
    const QColor Face(54, 140, 74);
    for (qreal Ratio : {1.0, 2.0}) {
        SCOPED_TRACE(Ratio);
        const QImage Strip = TSkinPainter::CaptionStrip({77, 26}, Face, Ratio);
        // The strip is four button widths, 4 × 77 = 308, times the ratio. The button still reports
        // 77 × 26.
        EXPECT_EQ(Strip.size(), QSize(308, 26) * Ratio);
        TBitmapButton Button;
        Button.SetBitmap(Strip);
        EXPECT_EQ(Button.size(), QSize(77, 26));
        EXPECT_EQ(Button.sizeHint(), QSize(77, 26));
        const QImage Shot = Button.grab().toImage();
        // The centre shows the face colour while the button is enabled, and some other colour once
        // it is disabled.
        EXPECT_EQ(Shot.pixelColor(Shot.width() / 2, Shot.height() / 2), Face);
        Button.setEnabled(false);
        const QImage Disabled = Button.grab().toImage();
        EXPECT_NE(Disabled.pixelColor(Disabled.width() / 2, Disabled.height() / 2), Face);
    }
}

} // namespace
