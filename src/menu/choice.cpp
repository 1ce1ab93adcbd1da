#include "menu/choice.h"

#include <cmath>

#include "console/number_text.h"

namespace korvela {

double round_half_even(double value) {
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction > 0.5) return below + 1;
    if (fraction < 0.5) return below;
    return std::fmod(below, 2) == 0 ? below : below + 1;
}

Choice judge_entry(const Lesson& lesson, std::string_view entry) {
    const EntryValue read = read_number(entry);
    // A number beyond the range holds the largest value with its sign, so a
    // huge positive entry is above 20 and a huge negative one rounds below 1.
    if (read.value > text_slots) return {Choice::Outcome::redraw, read.value, 0};
    if (entry.empty()) return {Choice::Outcome::redraw, read.value, 0};

    const double rounded = round_half_even(read.value);
    if (rounded < 1) return {Choice::Outcome::no_such_text, read.value, 0};
    const int text = static_cast<int>(rounded);
    if (lesson.catalogue.title_table[text].empty()) return {Choice::Outcome::no_such_text, read.value, text};
    if (lesson.results.tries_table[text] != 0) return {Choice::Outcome::done_before, read.value, text};
    return {Choice::Outcome::accepted, read.value, text};
}

}  // namespace korvela
