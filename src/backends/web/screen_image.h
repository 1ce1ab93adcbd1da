#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "console/screen.h"

// The screen as the canvas's RGBA pixels, and the band of pixel rows that
// changed since the last update, so the page repaints only those.

namespace korvela {

struct PixelRows {
    int first;  // 0..199
    int last;   // first..199
};

class ScreenImage {
public:
    ScreenImage();

    // Takes the screen's pixels; gives the rows that changed (all of them
    // the first time), nothing when none did.
    std::optional<PixelRows> update(const Screen& screen);

    // 640 x 200 pixels, four bytes each: colour 1 white, colour 0 black
    // (from the first update on).
    const std::uint8_t* rgba() const { return rgba_.get(); }

private:
    std::unique_ptr<std::uint8_t[]> rgba_;
    bool painted_ = false;
};

}  // namespace korvela
