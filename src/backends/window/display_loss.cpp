// Apart from the rest: SDL's system header brings in Xlib's macros.
#include "backends/window/display_loss.h"

#include <SDL_syswm.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>

namespace korvela {

namespace {

std::atomic<bool> lost{false};

#if defined(SDL_VIDEO_DRIVER_X11)

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using IOErrorHandler = int (*)(Display*);
using IOErrorExitHandler = void (*)(Display*, void*);
using SetIOErrorExitHandler = void (*)(Display*, IOErrorExitHandler, void*);

SetIOErrorExitHandler set_exit_handler = nullptr;  // not in libX11 before 1.7

// A stray refused request is no reason to lose a lesson.  A few lines say
// what it was; a display that refuses every frame does not fill the log.
int on_refused_request(Display*, XErrorEvent* error) {
    static int told = 0;
    constexpr int most_told = 10;
    if (told < most_told) {
        std::fprintf(stderr,
                     "korvela: the display refused a request (error %d, request %d.%d, resource 0x%lx); the lesson "
                     "goes on\n",
                     error->error_code, error->request_code, error->minor_code, error->resourceid);
        if (++told == most_told) std::fprintf(stderr, "korvela: further refused requests are not shown\n");
    }
    return 0;
}

int on_connection_lost(Display*) {
    if (!lost.exchange(true)) {
        std::fputs("korvela: the connection to the display was lost; the lesson stops and saves its scores\n", stderr);
    }
    return 0;  // then the exit handler, which here returns instead of ending the program
}

void on_connection_lost_exit(Display*, void*) {}

template <typename Function>
Function look_up(void* library, const char* name) {
    return reinterpret_cast<Function>(dlsym(library, name));
}

#endif

}  // namespace

void watch_display_errors() {
#if defined(SDL_VIDEO_DRIVER_X11)
    static bool watched = false;
    if (watched) return;
    watched = true;
    // The same library SDL opens; kept open for the program's life.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11) return;
    const auto set_error_handler = look_up<ErrorHandler (*)(ErrorHandler)>(x11, "XSetErrorHandler");
    const auto set_io_error_handler = look_up<IOErrorHandler (*)(IOErrorHandler)>(x11, "XSetIOErrorHandler");
    set_exit_handler = look_up<SetIOErrorExitHandler>(x11, "XSetIOErrorExitHandler");
    if (set_error_handler) set_error_handler(on_refused_request);
    if (set_io_error_handler) set_io_error_handler(on_connection_lost);
#endif
}

void watch_window_connection(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!set_exit_handler || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    set_exit_handler(info.info.x11.display, on_connection_lost_exit, nullptr);
#else
    (void)window;
#endif
}

bool display_lost() { return lost.load(); }

}  // namespace korvela
