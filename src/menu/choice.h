#pragma once

#include <string_view>

#include "lesson/lesson.h"

// What the menu makes of an entry at its prompt.

namespace korvela {

struct Choice {
    enum class Outcome {
        redraw,        // above 20 or empty: the menu again, no message
        no_such_text,  // 0, below 0 or a slot without a title
        done_before,   // the text has its tries already
        accepted,
    };
    Outcome outcome;
    double value;  // the entry's value as read: the confirmation shows it
    int text;      // the slot chosen, when accepted
};

Choice judge_entry(const Lesson& lesson, std::string_view entry);

// To the nearest whole number, an exact half to the even neighbour.
double round_half_even(double value);

}  // namespace korvela
