#pragma once

#include <memory>
#include <string>

#include "console/backend.h"

namespace korvela {

// The lesson in the terminal on standard input and output.  Returns null,
// with a one-line reason in `error`, when they are not a terminal.
std::unique_ptr<Backend> make_terminal_backend(std::string& error);

}  // namespace korvela
