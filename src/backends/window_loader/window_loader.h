#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backends/window_loader/display_target.h"
#include "backends/window_loader/window_options.h"
#include "console/backend.h"

// The window back-end lives in a module of its own, opened only when a
// window is wanted: a lesson in the terminal loads neither the module nor
// the graphics and sound libraries behind it, and runs on a machine that
// has none of them.

namespace korvela {

// Where the module is looked for, in order: beside the program (a build
// tree), then in the program's library folder once installed.
std::vector<std::string> window_module_places(const std::string& program_path);

// The window back-end from the module.  Null, with a one-line reason in
// `error`, when there is no display, no module, the module cannot be
// loaded (its libraries are missing) or no window opens.
std::unique_ptr<Backend> load_window_backend(const DisplayTarget& target, const WindowOptions& options,
                                             std::string& error);

}  // namespace korvela
