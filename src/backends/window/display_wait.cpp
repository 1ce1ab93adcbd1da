// Apart from the rest: SDL's system header brings in Xlib's macros.
#include "backends/window/display_wait.h"

#include <SDL_syswm.h>

#include <poll.h>

#include <algorithm>
#include <vector>

namespace korvela {

namespace {

constexpr int slice_ms = 100;  // where only SDL's own wait is there

int display_connection(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        return ConnectionNumber(info.info.x11.display);
    }
#else
    (void)window;
#endif
    return -1;
}

int queued_events() { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT); }

}  // namespace

void wait_for_news(SDL_Window* window, std::span<const int> fds, int timeout_ms) {
    // What SDL read from the display while the caller handled events or
    // drew waits in its buffer, where no sleep on the connection sees it.
    const int queued = queued_events();
    SDL_PumpEvents();
    if (queued_events() != queued) return;

    std::vector<pollfd> watched;
    watched.reserve(fds.size() + 1);
    for (const int fd : fds) {
        if (fd >= 0) watched.push_back({fd, POLLIN, 0});
    }
    const int connection = display_connection(window);
    if (connection >= 0) {
        watched.push_back({connection, POLLIN, 0});
        ::poll(watched.data(), watched.size(), timeout_ms);  // a signal ends it early: the caller looks again
        return;
    }
    if (!watched.empty() && ::poll(watched.data(), watched.size(), 0) > 0) return;
    SDL_WaitEventTimeout(nullptr, timeout_ms < 0 ? slice_ms : std::min(timeout_ms, slice_ms));
}

}  // namespace korvela
