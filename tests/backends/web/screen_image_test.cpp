/*
 * Checks how a Screen is turned into RGBA pixels, and that update() returns the band of rows it
 * repainted, or nothing when no pixel differs from the last update. The tests draw on the Screen,
 * update the image and then read the band or the bytes.
 */
#include "backends/web/screen_image.h"

#include <gtest/gtest.h>

namespace korvela {
namespace {

std::uint8_t red_at(const ScreenImage& image, int x, int y) {
    // Four bytes a pixel, row after row, counted from zero; the first of the four is red.
    return image.rgba()[(static_cast<std::size_t>(y) * screen_width + static_cast<std::size_t>(x)) * 4];
}

TEST(ScreenImage, FirstUpdatePaintsEveryRowThenOnlyTheChangedBand) {
    Screen screen;
    ScreenImage image;
    const auto first = image.update(screen);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->first, 0);
    EXPECT_EQ(first->last, screen_height - 1);
    EXPECT_FALSE(image.update(screen)) << "nothing changed";

    screen.set_pixel(5, 17, 1);
    screen.set_pixel(600, 40, 1);
    const auto band = image.update(screen);
    ASSERT_TRUE(band);
    // The band is one span from the first to the last changed row, both included, though the rows
    // between are unchanged.
    EXPECT_EQ(band->first, 17);
    EXPECT_EQ(band->last, 40);

    // A pixel set and cleared again between two updates is no change.
    screen.set_pixel(7, 90, 1);
    screen.set_pixel(7, 90, 0);
    EXPECT_FALSE(image.update(screen));
}

TEST(ScreenImage, ColourOneIsOpaqueWhiteAndColourZeroOpaqueBlack) {
    Screen screen;
    screen.put_character(1, 1, U'#');  // lights some pixels of the first cell
    ScreenImage image;
    image.update(screen);
    for (int y = 0; y < cell_size; ++y) {
        for (int x = 0; x < cell_size; ++x) {
            const std::uint8_t* px = image.rgba() + (static_cast<std::size_t>(y) * screen_width + x) * 4;
            const std::uint8_t level = screen.pixel(x, y) ? 255 : 0;
            EXPECT_EQ(px[0], level);
            EXPECT_EQ(px[1], level);
            EXPECT_EQ(px[2], level);
            EXPECT_EQ(px[3], 255);
        }
    }
    EXPECT_EQ(red_at(image, 639, 199), 0);
}

}  // namespace
}  // namespace korvela
