#pragma once

#include <string_view>

#include "console/console.h"
#include "lesson/lesson.h"
#include "lesson/step.h"

namespace korvela {

// From a clean state through the title screen, the sign-in, the directions
// and the catalogue load; then the menu takes over.
Step start_program(Lesson& lesson, Console& console);

// Waits until the console reports exactly `key`; every other key is dropped.
void wait_for_key(Console& console, std::string_view key);

}  // namespace korvela
