// Apart from the rest: SDL's system header brings in Xlib's macros.
#include "backends/window/display_wait.h"

#include <SDL_syswm.h>

#include <poll.h>

namespace korvela {

void wait_for_display(SDL_Window* window, int timeout_ms) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        // SDL has read all that had come; the next bytes are news.
        pollfd connection{ConnectionNumber(info.info.x11.display), POLLIN, 0};
        if (::poll(&connection, 1, timeout_ms) >= 0) return;
    }
#endif
    SDL_Delay(static_cast<Uint32>(timeout_ms));
}

}  // namespace korvela
