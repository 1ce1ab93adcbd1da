#pragma once

#include "console/console.h"
#include "lesson/lesson.h"
#include "lesson/step.h"
#include "record/records.h"

namespace korvela {

// Writes the score file; then the teacher's menu.
Step save_scores(Lesson& lesson, Console& console, Records& records);

}  // namespace korvela
