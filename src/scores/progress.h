#pragma once

#include "console/console.h"
#include "lesson/lesson.h"
#include "record/records.h"
#include "record/score_record.h"

// The lesson's progress for a store that keeps a learner's record (a
// learning platform): each text as it is done, and each save.  Other
// stores ignore it.

namespace korvela {

// Right after the tries table took the text in hand.  The score file in it
// is the one the score summary would save now.  A store that refuses leaves
// its report on the screen and for the teacher's menu; the lesson goes on.
void tell_text_done(const Lesson& lesson, Console& console, Records& records);

// Right after `record` was saved, with the bytes that were saved.
void tell_saved(const Lesson& lesson, Console& console, Records& records, const ScoreRecord& record);

}  // namespace korvela
