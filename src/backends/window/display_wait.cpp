// Apart from the rest: SDL's system header brings in Xlib's macros.
#include "backends/window/display_wait.h"

#include <SDL_syswm.h>

#include <dlfcn.h>
#include <poll.h>

namespace korvela {

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
int ignore_x_error(Display*, XErrorEvent*) { return 0; }
#endif

}  // namespace

void keep_display_errors_from_ending(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    // SDL loaded Xlib itself: take its handler setter from the library
    // already in the process, without linking to it.
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return;
    using Handler = int (*)(Display*, XErrorEvent*);
    if (auto set = reinterpret_cast<Handler (*)(Handler)>(dlsym(xlib, "XSetErrorHandler"))) set(ignore_x_error);
    dlclose(xlib);  // only our reference: SDL keeps the library loaded
#else
    (void)window;
#endif
}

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
