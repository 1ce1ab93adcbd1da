#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// The lesson's 640x200 screen scaled to the page's view, one picture pixel
// per device pixel, at the size page/screen_fit.js chose for it: each device
// pixel that lies wholly inside one screen pixel takes its colour
// (whole-number nearest-neighbour scaling), and the one device pixel an
// edge between two screen pixels falls in takes both in proportion (the
// fraction beyond the whole number, filtered linearly), so no column or row
// is wider than another and nothing blurs.  Only what changed is worked
// out, and only where something is lit now or was: a screen of text lights
// few pixels, and the page's first frame is all of it.
//
// This runs before the page's first frame, in a module of its own
// (view_module.cpp) that the browser has not optimised yet: plain arrays and
// loops, no vector filled an element at a time.

namespace korvela {

// A part of the picture, in its own pixels.
struct PictureRect {
    int x;
    int y;
    int width;
    int height;
};

class ViewPicture {
public:
    // A picture of width by height device pixels, shown all black so far.
    // Throws std::bad_alloc, leaving no picture, when there is no memory
    // for one.
    void resize(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }

    // Screen rows first..last of `rgba` changed (640x200 pixels, four bytes
    // each, lit where the first byte is above 127; null for a black
    // screen): brings the picture up to date and gives the parts of it to
    // show again, top to bottom.  Outside them it is as last shown.
    const std::vector<PictureRect>& paint(const std::uint8_t* rgba, int first, int last);

    // The picture, row by row, four bytes a pixel (RGBA).  Only the parts
    // paint() gave are meant to be read.
    const std::uint8_t* pixels() const { return reinterpret_cast<const std::uint8_t*>(pixels_.get()); }

private:
    // For each of `shown` device pixels along an axis, the first screen
    // pixel it covers, how many it covers and how much of each (from
    // `offset` in `weights`); and for each screen pixel the first and last
    // device pixel it is in.
    struct Taps {
        std::unique_ptr<int[]> first;
        std::unique_ptr<int[]> length;
        std::unique_ptr<int[]> offset;
        std::unique_ptr<float[]> weights;
        std::unique_ptr<int[]> first_shown;
        std::unique_ptr<int[]> last_shown;
    };
    static Taps taps(int count, int shown);

    void across_row(const std::uint8_t* rgba, int y);
    void down_row(int y, int from, int to, int black_from, int black_to);

    int width_ = 0;
    int height_ = 0;
    Taps across_;
    Taps down_;
    std::unique_ptr<std::uint32_t[]> pixels_;
    // Each screen row scaled across: a device pixel's share of lit (0..255)
    // and its colour, both only from lit_from to lit_to (none when from is
    // past to); elsewhere the row is black.
    std::unique_ptr<std::uint8_t[]> shares_;
    std::unique_ptr<std::uint32_t[]> colours_;
    std::unique_ptr<int[]> lit_from_;
    std::unique_ptr<int[]> lit_to_;
    // Each device row: the columns that may be lit on the view, and those
    // this paint lights.
    std::unique_ptr<int[]> shown_from_;
    std::unique_ptr<int[]> shown_to_;
    std::unique_ptr<int[]> new_from_;
    std::unique_ptr<int[]> new_to_;
    std::vector<PictureRect> rects_;
};

}  // namespace korvela
