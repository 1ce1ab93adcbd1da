#pragma once

#include <string>

#include "app/lesson.h"
#include "app/step.h"
#include "console/console.h"

namespace korvela {

// Writes the score file; then the teacher's menu.
Step save_scores(Lesson& lesson, Console& console);

// "!" + the section's last letter + the first five characters of the name + ".QX1".
std::string score_file_name(const Lesson& lesson);

}  // namespace korvela
