// Where the screen lands in windows of various sizes, and how large the
// window opens.

#include "backends/window/window_layout.h"

#include <gtest/gtest.h>

namespace korvela {
namespace {

struct Case {
    int width, height;
    WindowLayout expected;
};

TEST(WindowLayout, FillsTheWindowAtTheLessonsShapeCentred) {
    const Case cases[] = {
        {1280, 800, {2, 0, 0, 1280, 800}},                                           // a whole number fills exactly
        {1920, 1200, {3, 0, 0, 1920, 1200}},  {1920, 1080, {2, 96, 0, 1728, 1080}},  // the height decides
        {1919, 1079, {2, 96, 0, 1726, 1079}},                                        // 1726.4 wide: the nearest pixel
        {1366, 768, {1, 68, 0, 1229, 768}},   {1024, 768, {1, 0, 64, 1024, 640}},    // the width decides
        {1024, 600, {1, 32, 0, 960, 600}},    {2560, 1440, {3, 128, 0, 2304, 1440}}, {1290, 900, {2, 0, 47, 1290, 806}},
        {1282, 801, {2, 1, 0, 1280, 800}},    // a whole number within a few pixels: taken
        {1285, 1000, {2, 0, 98, 1285, 803}},  // five pixels more than a whole number: filled
        {640, 400, {1, 0, 0, 640, 400}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout_for_window(c.width, c.height), c.expected) << c.width << "x" << c.height;
    }
}

TEST(WindowLayout, WholeNumbersOnlyTakeTheLargestThatFits) {
    const Case cases[] = {
        {1280, 800, {2, 0, 0, 1280, 800}},
        {1600, 1000, {2, 160, 100, 1280, 800}},  // room left over on both sides
        {1919, 1079, {2, 319, 139, 1280, 800}},  // one pixel short of 3 across and down
        {1920, 1200, {3, 0, 0, 1920, 1200}},
        {1920, 1080, {2, 320, 140, 1280, 800}},  // wide enough for 3, not tall enough
        {3000, 800, {2, 860, 0, 1280, 800}},     // the height decides
        {1281, 801, {2, 0, 0, 1280, 800}},       // an odd pixel left over rounds the offset down
        {1366, 768, {1, 363, 184, 640, 400}},
        {2560, 1600, {4, 0, 0, 2560, 1600}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout_for_window(c.width, c.height, true), c.expected) << c.width << "x" << c.height;
    }
}

TEST(WindowLayout, AWindowTooSmallFor640x400KeepsItCentredAndCut) {
    for (const bool whole_only : {false, true}) {
        EXPECT_EQ(layout_for_window(600, 300, whole_only), (WindowLayout{1, -20, -50, 640, 400}));
        EXPECT_EQ(layout_for_window(0, 0, whole_only), (WindowLayout{1, -320, -200, 640, 400}));
    }
}

TEST(WindowLayout, TheWindowOpensAsLargeAsTheWorkAreaLessItsBordersAllows) {
    // A 1366x768 laptop less a 20-pixel title bar and 5-pixel bottom edge.
    EXPECT_EQ(opening_size(1366 - 2, 768 - 25), (WindowSize{1189, 743}));
    EXPECT_EQ(opening_size(1366 - 2, 768 - 25, true), (WindowSize{640, 400}));
    EXPECT_EQ(opening_size(1280 - 2, 800 - 25), (WindowSize{1240, 775}));
    EXPECT_EQ(opening_size(1024 - 2, 768 - 25), (WindowSize{1022, 639}));
    EXPECT_EQ(opening_size(1920, 1200), (WindowSize{1920, 1200}));
    EXPECT_EQ(opening_size(500, 300), (WindowSize{640, 400}));  // never below the smallest window
}

}  // namespace
}  // namespace korvela
