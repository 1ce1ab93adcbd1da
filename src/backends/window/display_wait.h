#pragma once

#include <SDL.h>

#include <span>

namespace korvela {

// Sleeps until the window's display has news, one of `fds` is readable or
// timeout_ms has passed (-1: no limit), whichever comes first; at once when
// the display has already sent something that is not yet among SDL's
// events.  Events already queued stay queued.  Nothing of SDL's own is woken
// from another thread this way: such a wake-up is sent to the window, can
// reach the display after the window has gone, and the display's error then
// ends the program.  Where the connection cannot be waited on (not X11),
// SDL's wait is used, a tenth of a second at a time, so that the
// descriptors are still looked at.
void wait_for_news(SDL_Window* window, std::span<const int> fds, int timeout_ms);

}  // namespace korvela
