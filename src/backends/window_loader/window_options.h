#pragma once

// How the window is asked to show the lesson; never what the lesson does.

namespace korvela {

struct WindowOptions {
    bool fullscreen = false;   // start in full screen
    bool whole_scale = false;  // scale the screen by whole numbers only
};

}  // namespace korvela
