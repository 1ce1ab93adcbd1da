#include "backends/web/screen_image.h"

namespace korvela {

namespace {

constexpr std::size_t bytes_per_row = static_cast<std::size_t>(screen_width) * 4;

}  // namespace

ScreenImage::ScreenImage() : rgba_(bytes_per_row * screen_height, 0) {
    for (std::size_t i = 3; i < rgba_.size(); i += 4) rgba_[i] = 255;
}

std::optional<PixelRows> ScreenImage::update(const Screen& screen) {
    std::optional<PixelRows> changed;
    for (int y = 0; y < screen_height; ++y) {
        const std::uint8_t* colours = screen.pixel_row(y);
        std::uint8_t* out = rgba_.data() + static_cast<std::size_t>(y) * bytes_per_row;
        bool row_changed = !painted_;
        for (int x = 0; x < screen_width; ++x, out += 4) {
            const std::uint8_t level = colours[x] ? 255 : 0;
            if (out[0] == level) continue;
            out[0] = out[1] = out[2] = level;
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
