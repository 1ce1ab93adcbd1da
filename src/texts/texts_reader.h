#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lesson/lesson.h"

// The teacher's texts file: texts separated by blank lines, each a title and
// then its ten lines in their correct order; a line whose first character is
// '#' is a comment.  The file is checked whole: either every text in it is
// good, or none is taken and every problem is listed.

namespace korvela {

struct TextsReading {
    std::vector<OwnText> texts;         // empty whenever there are problems
    std::vector<std::string> problems;  // "FILE:LINE: what is wrong", in line order
};

// Reads the bytes of a texts file; `file_name` is only used in the messages.
// Line 0 in a message stands for the file as a whole.
TextsReading read_texts(std::string_view file_name, std::string_view bytes);

}  // namespace korvela
