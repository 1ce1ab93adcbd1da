#pragma once

#include "console/console.h"
#include "lesson/lesson.h"
#include "lesson/step.h"
#include "record/records.h"

namespace korvela {

// Leave, run again or save again.
Step show_teachers_menu(Lesson& lesson, Console& console, const Records& records);

}  // namespace korvela
