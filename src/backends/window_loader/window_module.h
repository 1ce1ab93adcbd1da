#pragma once

#include <string>

#include "backends/window_loader/display_target.h"
#include "backends/window_loader/window_options.h"
#include "console/backend.h"

// What the window module (korvela-window.so) offers the program that
// opens it: one function, looked up by name.  The module is built with the
// program and must come from the same version, because the back-end
// crosses between them as a C++ object.

namespace korvela {

// The name of the module's file.
inline constexpr const char* window_module_file = "korvela-window.so";

// The entry point's name; a new number whenever its signature changes.
inline constexpr const char* window_module_entry = "korvela_open_window_v2";

// Opens the window on `target`.  Null, with a one-line reason in *error,
// when no window can be opened or the module is not of `program_version`.
// The caller owns the back-end.
using OpenWindow = Backend* (*)(const char* program_version, const DisplayTarget* target, const WindowOptions* options,
                                std::string* error);

}  // namespace korvela
