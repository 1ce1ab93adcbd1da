#pragma once

#include "console/console.h"

namespace korvela {

// Runs the whole program on the console and returns its exit status.
int run_program(Console& console);

}  // namespace korvela
