#pragma once

// Where the 640x200 screen goes in a window: each screen pixel becomes a
// block of scale by 2*scale device pixels (the screen's pixels are twice as
// tall as wide), with the largest whole scale that fits, centred.

namespace korvela {

struct WindowLayout {
    int scale;  // device pixels per screen pixel across; 2*scale down
    int x;      // top-left corner of the picture in the window
    int y;
    int width;   // 640 * scale
    int height;  // 400 * scale
    bool operator==(const WindowLayout&) const = default;
};

// For a window of width by height device pixels.  A window too small for
// scale 1 still gets scale 1, centred and cut at the edges.
WindowLayout layout_for_window(int width, int height);

}  // namespace korvela
