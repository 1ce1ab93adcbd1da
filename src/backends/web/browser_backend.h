#pragma once

#include <memory>

#include "console/backend.h"

// The back-end of the web page: the screen on a canvas, keys from the
// page's keydown events, the bell through Web Audio.  Waits suspend the
// program (ASYNCIFY) until a key comes or the deadline passes.

namespace korvela {

std::unique_ptr<Backend> make_browser_backend();

// Tells the page that the program has ended, with its exit status.
void announce_program_end(int status);

}  // namespace korvela
