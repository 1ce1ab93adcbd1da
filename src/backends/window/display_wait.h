#pragma once

#include <SDL.h>

namespace korvela {

// Sleeps until the display sends something for the window or timeout_ms
// has passed, whichever comes first; where the display's connection cannot
// be waited on, for timeout_ms.  Events already pumped stay queued.
void wait_for_display(SDL_Window* window, int timeout_ms);

// An X error (a request about a window that went away meanwhile: BadWindow)
// ends the program under Xlib's own handler, and the lesson with it.  None
// of them harms the lesson's window, so on X they are ignored from here on.
void keep_display_errors_from_ending(SDL_Window* window);

}  // namespace korvela
