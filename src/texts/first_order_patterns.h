#pragma once

// The fixed scrambled orders in which texts are first shown.

namespace korvela {

inline constexpr int pattern_count = 10;

// The line of the text that pattern 1..10 puts on work line 1..10.
int pattern_line(int pattern, int work_line);

// The line of a teacher's text that goes to work line 1..10.
int own_text_line(int work_line);

}  // namespace korvela
