#pragma once

#include <string_view>

#include "lesson/lesson.h"

// A learning platform's attempt taken up again: the score file the platform
// kept of it (its suspend_data) read back by the report's reader, so the
// lesson goes on with the texts done as they were.

namespace korvela {

// Fills the tries table (and the menu's result lines) from `score_file` when
// it is this student's file of this lesson: a score file the reader takes,
// of the same login name and section as signed in now, with the same title
// in every slot, its tries each in range.  Anything else leaves the lesson
// as it was and gives false.  Call it once the student signed in and the
// catalogue is loaded.
bool resume_from_score_file(Lesson& lesson, std::string_view score_file);

}  // namespace korvela
