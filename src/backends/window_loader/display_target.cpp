/*
 * Picks the display a window would open on: a non-empty X11 value wins over a Wayland one, and a
 * video driver is kept beside either, so that the description can fall back on it.
 */
#include "backends/window_loader/display_target.h"

#include <cstdlib>

namespace korvela {

namespace {

bool set(const char* value) { return value && *value; }

}  // namespace

std::string DisplayTarget::description() const {
    if (graphical()) return named;
    if (!driver.empty()) return "SDL_VIDEODRIVER=" + driver;
    return "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

DisplayTarget display_target(const char* x11, const char* wayland, const char* video_driver) {
    DisplayTarget target;
    if (set(x11)) {
        target.named = std::string("DISPLAY=") + x11;
    } else if (set(wayland)) {
        target.named = std::string("WAYLAND_DISPLAY=") + wayland;
    }
    if (set(video_driver)) target.driver = video_driver;
    return target;
}

DisplayTarget display_target() {
    // getenv gives null for an unset variable, which set() treats like an empty one.
    return display_target(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("SDL_VIDEODRIVER"));
}

}  // namespace korvela
