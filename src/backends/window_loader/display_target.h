#pragma once

#include <string>

// Where a window would open, read from the environment once and handed to
// the window back-end, so that the choice of back-end and the window's own
// messages agree.

namespace korvela {

struct DisplayTarget {
    std::string named;   // "DISPLAY=:0" or "WAYLAND_DISPLAY=wayland-0"; empty when neither is set
    std::string driver;  // SDL_VIDEODRIVER when set: a video driver asked for by name

    // A graphical display is there: started without a choice, the lesson opens a window.
    bool graphical() const { return !named.empty(); }
    // Somewhere a window can at least be tried: --window goes ahead.
    bool any() const { return graphical() || !driver.empty(); }
    // How messages name it.
    std::string description() const;
};

// From the values of DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER (null or
// empty when not set).
DisplayTarget display_target(const char* x11, const char* wayland, const char* video_driver);

// The same for this process's environment.
DisplayTarget display_target();

}  // namespace korvela
