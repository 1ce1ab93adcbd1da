#include "backends/window/window_layout.h"

#include <algorithm>

#include "console/screen.h"

namespace korvela {

WindowLayout layout_for_window(int width, int height) {
    const int scale = std::max(1, std::min(width / screen_width, height / (2 * screen_height)));
    WindowLayout layout{};
    layout.scale = scale;
    layout.width = screen_width * scale;
    layout.height = 2 * screen_height * scale;
    layout.x = (width - layout.width) / 2;
    layout.y = (height - layout.height) / 2;
    return layout;
}

}  // namespace korvela
