/*
 * Places the picture in a window: the whole multiple comes first, and filling() replaces it only
 * where that gains enough width.
 */
#include "backends/window/window_layout.h"

#include <algorithm>

#include "console/screen.h"

namespace korvela {

namespace {

constexpr int shape_width = screen_width;        // 640
constexpr int shape_height = 2 * screen_height;  // 400

// The largest picture of the lesson's shape within width by height.
WindowSize filling(int width, int height) {
    // Compares the shapes without division: for 1000x700, 400000 <= 448000, so the width limits
    // and the picture is 1000x625.
    if (static_cast<long long>(width) * shape_height <= static_cast<long long>(height) * shape_width) {
        return {width,
                static_cast<int>((static_cast<long long>(width) * shape_height + shape_width / 2) / shape_width)};
    }
    return {static_cast<int>((static_cast<long long>(height) * shape_width + shape_height / 2) / shape_height), height};
}

}  // namespace

WindowLayout layout_for_window(int width, int height, bool whole_only) {
    // At least 1, so in a window 600 wide x becomes -20.
    const int whole = std::max(1, std::min(width / shape_width, height / shape_height));
    WindowSize size{shape_width * whole, shape_height * whole};
    if (!whole_only) {
        const WindowSize full = filling(width, height);
        // At 1283x900 filling gains 3 pixels, so 1280x800 stays.
        if (full.width - size.width > whole_fill_slack) size = full;
    }
    WindowLayout layout{};
    layout.whole = whole;
    layout.width = size.width;
    layout.height = size.height;
    layout.x = (width - size.width) / 2;
    layout.y = (height - size.height) / 2;
    return layout;
}

WindowSize opening_size(int area_width, int area_height, bool whole_only) {
    // Raised to 640x400 first, so a small area gives no smaller window.
    const WindowLayout layout =
        layout_for_window(std::max(area_width, shape_width), std::max(area_height, shape_height), whole_only);
    return {layout.width, layout.height};
}

}  // namespace korvela
