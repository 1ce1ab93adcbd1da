#pragma once

#include "console/console.h"
#include "lesson/lesson.h"
#include "record/score_record.h"

// The lesson's progress for a storage that keeps a learner's record (a
// learning platform): each text as it is done, and each save.  Other
// storages ignore it.

namespace korvela {

// Right after the tries table took the text in hand.  The score file in it
// is the one the stop flow would save now.  A storage that refuses leaves
// its report on the screen and for the teacher's menu; the lesson goes on.
void tell_text_done(const Lesson& lesson, Console& console);

// Right after `record` was saved, with the bytes that were saved.
void tell_saved(const Lesson& lesson, Console& console, const ScoreRecord& record);

}  // namespace korvela
