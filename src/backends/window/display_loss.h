#pragma once

#include <SDL.h>

// What happens when the X display misbehaves.  Xlib's own answer to both a
// refused request and a lost connection is to end the program at once, with
// status 1 and the lesson's scores unsaved.  Here a refused request (a
// window another client destroyed, say) is logged in one line and the
// lesson goes on; a lost connection (the X server ended, the remote display
// dropped) is noted, and the back-end then stops the lesson as a hang-up
// does, so that the scores are saved before the program ends.
//
// Xlib is looked up at run time: SDL opens it the same way, and where it is
// not there (Wayland only) there is nothing to watch.

namespace korvela {

// Installs the process-wide error handlers.  Before SDL_Init: SDL keeps the
// handler it finds there and calls it from its own, but one installed later
// is replaced when SDL's window code sets its own.
void watch_display_errors();

// Once the window exists: a lost connection no longer ends the program
// (where Xlib can be told so: libX11 1.7 and later).
void watch_window_connection(SDL_Window* window);

// Whether the display's connection has been lost.  Nothing may then be sent
// to it: calls that wait for the server's answer would wait for ever.
bool display_lost();

}  // namespace korvela
