#include "texts/first_order_patterns.h"

#include <algorithm>
#include <array>

namespace korvela {

namespace {

using Pattern = std::array<int, 10>;

// Row p: the text lines that work lines 1 to 10 receive under pattern p + 1.
constexpr std::array<Pattern, pattern_count> patterns{{
    {3, 5, 7, 9, 1, 2, 6, 4, 10, 8},
    {1, 3, 9, 6, 10, 4, 5, 2, 8, 7},
    {10, 2, 6, 8, 4, 9, 1, 5, 3, 7},
    {9, 5, 1, 8, 4, 7, 2, 10, 3, 6},
    {1, 3, 5, 7, 9, 8, 6, 2, 4, 10},
    {7, 5, 1, 3, 2, 6, 9, 8, 10, 4},
    {9, 5, 1, 10, 2, 6, 8, 7, 4, 3},
    {7, 2, 6, 1, 5, 8, 10, 4, 3, 9},
    {8, 2, 4, 10, 6, 1, 3, 7, 9, 5},
    {9, 2, 5, 7, 4, 1, 6, 3, 8, 10},
}};

// Each pattern must use every line once and must not leave the text in order.
constexpr bool shuffles_every_line(const Pattern& pattern) {
    Pattern sorted = pattern;
    std::sort(sorted.begin(), sorted.end());
    for (int line = 1; line <= 10; ++line) {
        if (sorted[static_cast<std::size_t>(line - 1)] != line) return false;
    }
    return sorted != pattern;
}

static_assert(std::all_of(patterns.begin(), patterns.end(), shuffles_every_line));

// A teacher's text is shown in one order of its own, whatever its slot: no
// line starts in its place, and no two lines start one above the other in
// their correct order.
constexpr Pattern own_text_pattern{4, 8, 1, 6, 10, 3, 9, 2, 5, 7};

constexpr bool moves_every_line(const Pattern& pattern) {
    for (std::size_t p = 0; p < pattern.size(); ++p) {
        if (pattern[p] == static_cast<int>(p) + 1) return false;
        if (p > 0 && pattern[p] == pattern[p - 1] + 1) return false;
    }
    return shuffles_every_line(pattern);
}

static_assert(moves_every_line(own_text_pattern));

}  // namespace

int pattern_line(int pattern, int work_line) {
    return patterns[static_cast<std::size_t>(pattern - 1)][static_cast<std::size_t>(work_line - 1)];
}

int own_text_line(int work_line) { return own_text_pattern[static_cast<std::size_t>(work_line - 1)]; }

}  // namespace korvela
