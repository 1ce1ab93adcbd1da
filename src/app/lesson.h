#pragma once

#include <array>
#include <string>

// Everything the program keeps while it runs.  Tables count from 1; slot 0
// is never used.  A start (and a restart) assigns a fresh Lesson, so nothing
// survives it.

namespace korvela {

inline constexpr int student_slots = 10;
inline constexpr int text_slots = 20;
inline constexpr int line_slots = 200;
inline constexpr int lines_per_text = 10;

struct Student {
    std::string login_name;
    std::string section_code;
    long score = 0;
};

struct Lesson {
    int student_count = 0;
    std::array<Student, student_slots + 1> students{};

    std::array<std::string, line_slots + 1> line_table{};
    std::array<std::string, text_slots + 1> title_table{};

    std::array<std::string, lines_per_text + 1> correct_lines{};
    std::array<std::string, lines_per_text + 1> work_lines{};
    int current_text = 0;
    int turn_count = 0;
    int bar_position = 1;

    std::array<int, text_slots + 1> tries_table{};
    std::array<std::string, text_slots + 1> result_lines{};
};

}  // namespace korvela
