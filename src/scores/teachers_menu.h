#pragma once

#include "app/lesson.h"
#include "app/step.h"
#include "console/console.h"

namespace korvela {

// Leave, run again or save again.
Step show_teachers_menu(Lesson& lesson, Console& console);

}  // namespace korvela
