#pragma once

// Where the 640x200 screen goes in a window, at its 640x400 shape (the
// screen's pixels are twice as tall as wide): as large as the window
// allows, centred.  The picture is the largest whole-number multiple of
// 640x400 when that fills the window to within a few pixels, or when only
// whole numbers are wanted; otherwise it fills the window, and the fraction
// beyond the whole number is blended across the one device pixel each edge
// between screen pixels falls in (see sharp_scaler.h).

namespace korvela {

struct WindowLayout {
    int whole;  // the whole-number part of the scale: 640*whole fits across
    int x;      // top-left corner of the picture in the window
    int y;
    int width;  // the picture's size in device pixels
    int height;
    bool operator==(const WindowLayout&) const = default;
};

// Pixels a whole-number picture may leave unfilled and still be taken.
inline constexpr int whole_fill_slack = 4;

// For a window of width by height device pixels.  A window too small for
// 640x400 still gets 640x400, centred and cut at the edges.
WindowLayout layout_for_window(int width, int height, bool whole_only = false);

// The window's inner size when it opens: the largest picture that fits
// the work area less the window's borders.
struct WindowSize {
    int width;
    int height;
    bool operator==(const WindowSize&) const = default;
};
WindowSize opening_size(int area_width, int area_height, bool whole_only = false);

}  // namespace korvela
