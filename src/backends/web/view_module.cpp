// The view's picture as a WebAssembly module of its own, a few kilobytes,
// apart from the program, which the page compiles at once when the
// program's script runs (page/screen_fit.js).  The page writes the screen's
// changed rows into this module's memory and shows the parts of the picture
// it gives back.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "backends/web/view_picture.h"
#include "console/screen.h"

namespace {

korvela::ViewPicture view_picture;
constexpr std::size_t row_bytes = korvela::screen_width * 4;
// 640 x 200 pixels, four bytes each (RGBA), as the program's image of the
// screen holds them: lit where the first byte is above 127.  The screen the
// view shows, and where the page puts the rows of the next one.
std::uint8_t screen_rgba[row_bytes * korvela::screen_height];
std::uint8_t incoming_rgba[row_bytes * korvela::screen_height];
// What a paint gives the page: how many parts of the picture to show, and
// where they are (x, y, width and height each).
struct ViewRects {
    int count;
    const korvela::PictureRect* rects;
} view_rects;

}  // namespace

#define KORVELA_VIEW_EXPORT extern "C" __attribute__((used, visibility("default")))

// Where the page puts the screen's rows.
KORVELA_VIEW_EXPORT std::uint8_t* korvela_view_incoming() { return incoming_rgba; }

// Rows first..last of the incoming screen: those that differ from the screen
// the view shows are taken into it.  Gives the first and last taken
// (first << 16 | last), or -1 when none differs: a screen shown again
// is not scaled or put on the view again.
KORVELA_VIEW_EXPORT int korvela_view_take_rows(int first, int last) {
    int taken_first = -1, taken_last = -1;
    if (first < 0) first = 0;
    if (last > korvela::screen_height - 1) last = korvela::screen_height - 1;
    for (int y = first; y <= last; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * row_bytes;
        if (std::memcmp(incoming_rgba + at, screen_rgba + at, row_bytes) == 0) continue;
        std::memcpy(screen_rgba + at, incoming_rgba + at, row_bytes);
        if (taken_first < 0) taken_first = y;
        taken_last = y;
    }
    return taken_first < 0 ? -1 : taken_first << 16 | taken_last;
}

// A picture of width by height device pixels, black; its pixels (RGBA).
// Without the memory for it the module stops (the page's call throws) and
// the view stays black.
KORVELA_VIEW_EXPORT const std::uint8_t* korvela_view_resize(int width, int height) {
    view_picture.resize(width, height);
    return view_picture.pixels();
}

// Rows first..last of the screen changed: the parts of the picture to show
// again.
KORVELA_VIEW_EXPORT const ViewRects* korvela_view_paint(int first, int last) {
    const std::vector<korvela::PictureRect>& rects = view_picture.paint(screen_rgba, first, last);
    view_rects = {static_cast<int>(rects.size()), rects.data()};
    return &view_rects;
}
