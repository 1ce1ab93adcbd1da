#pragma once

#include <memory>
#include <string>

#include "console/backend.h"

namespace korvela {

// The lesson in an SDL2 window.  Returns null, with a one-line reason in
// `error`, when no window can be opened.
std::unique_ptr<Backend> make_window_backend(bool fullscreen, std::string& error);

}  // namespace korvela
