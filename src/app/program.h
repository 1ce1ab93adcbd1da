#pragma once

#include "console/console.h"

namespace korvela {

struct Lesson;

// Runs the whole program on the console and returns its exit status.
int run_program(Console& console);

// The same, on a lesson the caller can look into while it runs.
int run_program(Console& console, Lesson& lesson);

}  // namespace korvela
