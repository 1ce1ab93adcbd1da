#pragma once

#include <SDL.h>

namespace korvela {

// Sleeps until the display sends something for the window or timeout_ms
// has passed, whichever comes first; where the display's connection cannot
// be waited on, for timeout_ms.  Events already pumped stay queued.
void wait_for_display(SDL_Window* window, int timeout_ms);

}  // namespace korvela
