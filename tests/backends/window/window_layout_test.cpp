// Where the screen lands in windows of various sizes.

#include "backends/window/window_layout.h"

#include <gtest/gtest.h>

namespace korvela {
namespace {

TEST(WindowLayout, TakesTheLargestWholeScaleThatFitsAndCentresIt) {
    struct Case {
        int width, height;
        WindowLayout expected;
    };
    const Case cases[] = {
        {1280, 800, {2, 0, 0, 1280, 800}},       // the starting window: exact fit
        {1600, 1000, {2, 160, 100, 1280, 800}},  // room left over on both sides
        {1919, 1079, {2, 319, 139, 1280, 800}},  // one pixel short of 3 across and down
        {1920, 1200, {3, 0, 0, 1920, 1200}},
        {1920, 1080, {2, 320, 140, 1280, 800}},  // wide enough for 3, not tall enough
        {3000, 800, {2, 860, 0, 1280, 800}},     // the height decides
        {1281, 801, {2, 0, 0, 1280, 800}},       // an odd pixel left over rounds the offset down
        {640, 400, {1, 0, 0, 640, 400}},
        {2560, 1600, {4, 0, 0, 2560, 1600}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout_for_window(c.width, c.height), c.expected) << c.width << "x" << c.height;
    }
}

TEST(WindowLayout, AWindowTooSmallForScaleOneKeepsItCentredAndCut) {
    EXPECT_EQ(layout_for_window(600, 300), (WindowLayout{1, -20, -50, 640, 400}));
    EXPECT_EQ(layout_for_window(0, 0), (WindowLayout{1, -320, -200, 640, 400}));
}

}  // namespace
}  // namespace korvela
