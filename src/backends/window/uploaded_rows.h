#pragma once

#include <cstdint>
#include <vector>

#include "console/screen.h"

// A copy of the pixels last sent to the window's texture, so that only the
// rows that changed since are sent again.

namespace korvela {

struct RowRun {
    int first;  // pixel row 0..199
    int count;
    bool operator==(const RowRun&) const = default;
};

class UploadedRows {
public:
    // The runs of consecutive rows in which screen differs from the last
    // upload (every row the first time, and after forget()); the copy then
    // matches screen.
    std::vector<RowRun> take_changes(const Screen& screen);

    // The texture lost its contents: the next take_changes reports all rows.
    void forget() { valid_ = false; }

    const std::uint8_t* row(int y) const { return &pixels_[static_cast<std::size_t>(y) * screen_width]; }

private:
    std::vector<std::uint8_t> pixels_ = std::vector<std::uint8_t>(std::size_t{screen_width} * screen_height);
    bool valid_ = false;
};

}  // namespace korvela
