#pragma once

#include "lesson/lesson.h"

// The lesson's score is a count of turns: lower is better and there is no
// top.  A gradebook wants 0 to 100, higher better.  Each text done earns up
// to 10 points, 10 x (fewest turns / turns): done in the fewest turns it
// earns all 10, in twice as many 5.  Ten texts in the fewest turns make 100,
// nothing done makes 0.

namespace korvela {

// `tries_table` as the lesson keeps it: 0 for a text not done; `fewest`:
// each text's fewest turns (fewest_turns_table, texts/first_order.h).
int gradebook_score(const Table<int, text_slots>& tries_table, const Table<int, text_slots>& fewest);

}  // namespace korvela
