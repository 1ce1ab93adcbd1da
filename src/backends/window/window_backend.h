#pragma once

#include <memory>
#include <string>

#include "backends/window_loader/display_target.h"
#include "backends/window_loader/window_options.h"
#include "console/backend.h"

namespace korvela {

// The lesson in an SDL2 window on the display the environment names.
// Returns null, with a one-line reason in `error`, when no window can be
// opened.
std::unique_ptr<Backend> make_window_backend(const DisplayTarget& target, const WindowOptions& options,
                                             std::string& error);

}  // namespace korvela
