#include "backends/web/view_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "console/screen.h"

namespace korvela {
namespace {

// A 640x200 RGBA image as the program keeps it: white where lit.
class Image {
public:
    Image() : rgba_(static_cast<std::size_t>(screen_width) * screen_height * 4, 0) {}
    void light(int x, int y) {
        std::uint8_t* px =
            rgba_.data() + (static_cast<std::size_t>(y) * screen_width + static_cast<std::size_t>(x)) * 4;
        px[0] = px[1] = px[2] = 255;
    }
    bool lit(int x, int y) const {
        return rgba_[(static_cast<std::size_t>(y) * screen_width + static_cast<std::size_t>(x)) * 4] > 127;
    }
    const std::uint8_t* data() const { return rgba_.data(); }

private:
    std::vector<std::uint8_t> rgba_;
};

// What is on a view that was black and was shown each rectangle paint()
// gave, as putImageData shows them.
class View {
public:
    View(int width, int height) : width_(width), grey_(static_cast<std::size_t>(width) * height, 0) {}
    void show(const ViewPicture& picture, const std::vector<PictureRect>& rects) {
        for (const PictureRect& r : rects) {
            for (int y = r.y; y < r.y + r.height; ++y) {
                for (int x = r.x; x < r.x + r.width; ++x) {
                    const std::uint8_t* px = picture.pixels() + (static_cast<std::size_t>(y) * width_ + x) * 4;
                    ASSERT_TRUE(px[0] == px[1] && px[1] == px[2] && px[3] == 255)
                        << "grey and opaque at " << x << "," << y;
                    grey_[static_cast<std::size_t>(y) * width_ + x] = px[0];
                }
            }
        }
    }
    int at(int x, int y) const { return grey_[static_cast<std::size_t>(y) * width_ + x]; }

private:
    int width_;
    std::vector<std::uint8_t> grey_;
};

// The grey a device pixel should have: the lit share of the screen area it
// covers, in whole levels.
double expected_grey(const Image& image, int x, int y, int width, int height) {
    const double x0 = static_cast<double>(x) * screen_width / width,
                 x1 = static_cast<double>(x + 1) * screen_width / width;
    const double y0 = static_cast<double>(y) * screen_height / height,
                 y1 = static_cast<double>(y + 1) * screen_height / height;
    double lit_area = 0;
    for (int sy = static_cast<int>(y0); sy < std::ceil(y1) && sy < screen_height; ++sy) {
        for (int sx = static_cast<int>(x0); sx < std::ceil(x1) && sx < screen_width; ++sx) {
            if (!image.lit(sx, sy)) continue;
            lit_area += (std::min(x1, sx + 1.0) - std::max(x0, static_cast<double>(sx))) *
                        (std::min(y1, sy + 1.0) - std::max(y0, static_cast<double>(sy)));
        }
    }
    return 255 * lit_area / ((x1 - x0) * (y1 - y0));
}

// A screen with something at the edges, a block, a one-pixel line and a
// checkerboard, so that every kind of edge comes up.
Image busy_image() {
    Image image;
    for (int x = 0; x < screen_width; ++x) image.light(x, 0);
    for (int y = 0; y < screen_height; ++y) image.light(screen_width - 1, y);
    for (int y = 50; y < 90; ++y) {
        for (int x = 100; x < 260; ++x) image.light(x, y);
    }
    for (int x = 300; x < 500; ++x) image.light(x, 120);
    for (int y = 150; y < 190; ++y) {
        for (int x = 20 + (y % 2); x < 200; x += 2) image.light(x, y);
    }
    return image;
}

void expect_picture(const Image& image, int width, int height) {
    ViewPicture picture;
    picture.resize(width, height);
    View view(width, height);
    view.show(picture, picture.paint(image.data(), 0, screen_height - 1));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double want = expected_grey(image, x, y, width, height);
            // Exact where the pixel is all in or all out; the blend is within
            // a level of the exact share.
            if (want == 0 || want == 255) {
                ASSERT_EQ(view.at(x, y), want) << width << "x" << height << " at " << x << "," << y;
            } else {
                ASSERT_NEAR(view.at(x, y), want, 1.0) << width << "x" << height << " at " << x << "," << y;
            }
        }
    }
}

TEST(ViewPicture, EachDevicePixelTakesTheShareOfLitItCovers) {
    const Image image = busy_image();
    expect_picture(image, 1280, 800);  // whole numbers: no grey at all
    expect_picture(image, 1651, 1032);
    expect_picture(image, 1000, 625);
    expect_picture(image, 427, 267);  // smaller than the screen: several screen pixels in one
}

TEST(ViewPicture, OnlyWhatIsLitNowOrWasIsShownAgain) {
    ViewPicture picture;
    picture.resize(1280, 800);  // 2 x 4 device pixels a screen pixel
    Image one;
    one.light(10, 20);
    const std::vector<PictureRect> first = picture.paint(one.data(), 0, screen_height - 1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].x, 20);
    EXPECT_EQ(first[0].y, 80);
    EXPECT_EQ(first[0].width, 2);
    EXPECT_EQ(first[0].height, 4);

    // Nothing lit in the rows given, nothing lit there before: nothing.
    EXPECT_TRUE(picture.paint(one.data(), 100, 150).empty());

    // The pixel moves: its old place is shown black, each in a run of rows
    // of its own.
    Image moved;
    moved.light(300, 150);
    View view(1280, 800);
    view.show(picture, first);
    const std::vector<PictureRect> second = picture.paint(moved.data(), 0, screen_height - 1);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].y, 80);
    EXPECT_EQ(second[1].y, 600);
    EXPECT_EQ(second[1].x, 600);
    view.show(picture, second);
    EXPECT_EQ(view.at(20, 80), 0);
    EXPECT_EQ(view.at(601, 603), 255);

    // A black screen (null) puts out what was lit.
    const std::vector<PictureRect> cleared = picture.paint(nullptr, 0, screen_height - 1);
    ASSERT_EQ(cleared.size(), 1u);
    view.show(picture, cleared);
    EXPECT_EQ(view.at(601, 603), 0);
    EXPECT_TRUE(picture.paint(nullptr, 0, screen_height - 1).empty());
}

TEST(ViewPicture, ARowWithSomethingLitShowsOnlyAsWideAsIt) {
    ViewPicture picture;
    picture.resize(1651, 1032);
    Image image;
    for (int x = 200; x < 240; ++x) image.light(x, 100);
    const std::vector<PictureRect> rects = picture.paint(image.data(), 0, screen_height - 1);
    ASSERT_EQ(rects.size(), 1u);
    // Screen pixels 200..239 lie in device columns 516..619 (1651/640 a pixel).
    EXPECT_EQ(rects[0].x, 200 * 1651 / 640);
    EXPECT_EQ(rects[0].x + rects[0].width - 1, (240 * 1651 - 1) / 640);
    EXPECT_EQ(rects[0].y, 100 * 1032 / 200);
}

}  // namespace
}  // namespace korvela
