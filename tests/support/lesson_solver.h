#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "support/harness.h"

// Playing the exercise as a student would: the keys that carry a board's
// lines into a wanted order, and reading the board through the highlight
// bar.

namespace korvela::testing {

// The text lines (1..10) standing on work lines 1..10; slot 0 unused.
using LineOrder = std::array<int, 11>;

LineOrder correct_order();

// The order a text is shown in when it starts.
LineOrder first_order(int text);

// `order` with the lines at work positions a and b exchanged.
LineOrder exchanged(LineOrder order, int a, int b);

struct MovePlan {
    std::string keys;  // from the choosing mode, ending with a check
    int turns = 0;     // lines chosen, which is the checks made
    int bar = 1;       // where the bar stands at the last check
};

// Carries one line at a time upwards into its place, from the top down:
// walk the bar to it, choose it, Q until it is in place, ask for the check.
// Lines already in place are not chosen.
MovePlan plan_moves(const LineOrder& from, const LineOrder& to, int bar = 1);

// The keys that solve a text from its presentation order.
MovePlan solution(int text);

// At the menu: chooses the text, solves it and answers the prompt to
// continue with `entry`.
Harness& solve_text(Harness& h, int text, std::string_view entry = "");

// Later items wait until the menu waits for its entry.
Harness& when_at_menu(Harness& h);

// A row read back through the bar: cells are matched without their bottom
// pixel row and right pixel column, which glyphs other than descenders
// leave blank and where the outline runs.  Trailing blanks removed.
std::string board_row(const Harness& h, int row);

// The words of work line p shown on row p + first_row - 1, without the
// margin in front and the blanks behind.
std::string board_line(const Harness& h, int position, int first_row = 3);

// Whether a board line shows `line`, allowing for the characters whose tails
// the bar cuts when it is erased (g and q lose what tells them apart): those
// may read as "#".
::testing::AssertionResult shows_line(const std::string& shown, const std::string& line);

// The y of every lit pixel in column x.  Glyphs keep their right pixel
// column blank, so at x = 159 and x = 479 only the bar's edges are lit.
std::vector<int> lit_column(const Harness& h, int x);

// The y from top to bottom, both included.
std::vector<int> span(int top, int bottom);

// The text a line of `text` is stored as, without its trailing blanks.
std::string text_line(int text, int line);

}  // namespace korvela::testing
