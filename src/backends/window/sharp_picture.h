#pragma once

#include <cstdint>
#include <vector>

#include "backends/window/uploaded_rows.h"

// The 640x200 screen as a picture of any size of at least 640x400 device
// pixels, crisp: each device pixel that lies wholly inside one screen pixel
// takes that pixel's colour (nearest neighbour), and the one device pixel an
// edge between two screen pixels falls in takes the blend of both, in
// proportion to the share of it each covers.  That is the limit of scaling
// by whole numbers with nearest neighbour and the remaining fraction with
// linear filtering: never more than one blended pixel at an edge, in any
// row or column, and none at all at whole-number sizes.

namespace korvela {

// One device pixel along one axis: the screen pixels it shows and the share
// (0..255) of the first; `second` is `first` where no edge falls inside.
struct Tap {
    int first;
    int second;
    int share;
    bool operator==(const Tap&) const = default;
};

// The taps of `shown` device pixels showing `source` screen pixels
// (shown >= source).
std::vector<Tap> taps_for(int source, int shown);

class SharpPicture {
public:
    // A picture of width by height device pixels; every row is then stale
    // until take_rows() has seen the screen.
    void resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    // Screen rows run of `screen` changed: their blended rows are made
    // again.  Gives the device rows that now differ, first and count.
    RowRun take_rows(const UploadedRows& screen, const RowRun& run);

    // Device rows run as ARGB into out (width() pixels each).
    void paint(const RowRun& run, std::uint32_t* out) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Tap> across_;
    std::vector<Tap> down_;
    // across_ apart, for a loop without branches: the screen pixels each
    // device column shows and the share of each.
    std::vector<std::uint16_t> first_;
    std::vector<std::uint16_t> second_;
    std::vector<std::uint8_t> first_share_;
    std::vector<std::uint8_t> second_share_;
    std::vector<std::uint8_t> levels_;  // per screen row, width_ lit shares
};

}  // namespace korvela
