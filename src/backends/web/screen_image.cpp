#include "backends/web/screen_image.h"

namespace korvela {

namespace {

constexpr std::size_t bytes_per_row = static_cast<std::size_t>(screen_width) * 4;

}  // namespace

// Written all over by the first update, which comes before the page's
// first frame: nothing is filled before.
ScreenImage::ScreenImage() : rgba_(new std::uint8_t[bytes_per_row * screen_height]) {}

std::optional<PixelRows> ScreenImage::update(const Screen& screen) {
    std::optional<PixelRows> changed;
    for (int y = 0; y < screen_height; ++y) {
        const std::uint8_t* colours = screen.pixel_row(y);
        std::uint8_t* out = rgba_.get() + static_cast<std::size_t>(y) * bytes_per_row;
        bool row_changed = !painted_;
        for (int x = 0; x < screen_width; ++x, out += 4) {
            const std::uint8_t level = colours[x] ? 255 : 0;
            if (painted_ && out[0] == level) continue;
            out[0] = out[1] = out[2] = level;
            out[3] = 255;
            row_changed = true;
        }
        if (!row_changed) continue;
        if (!changed) changed = PixelRows{y, y};
        changed->last = y;
    }
    painted_ = true;
    return changed;
}

}  // namespace korvela
