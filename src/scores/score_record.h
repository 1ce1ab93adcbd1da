#pragma once

#include <string>

#include "console/console.h"
#include "console/score_file_format.h"
#include "lesson/lesson.h"

// The score file as the lesson fills it; its format is in
// console/score_file_format.h.

namespace korvela {

static_assert(score_file_lines == 2 + text_slots, "the header, the overall line and a line per text slot");

struct ScoreRecord {
    std::string file_name;  // as built, letter case as typed
    std::string date;       // today_text, read while line 1 is written
    std::string time;       // time_text, likewise
    std::string names_list;
    std::string overall_line;
    Table<std::string, text_slots> titles;
    Table<std::string, text_slots> result_lines;
};

// A slot and its tries as the menu shows and the file keeps them:
// " 3. # OF TRIES TO COMPLETE ORDER:   2".
std::string result_line(int slot, int tries);

// "!", the section code's last character, the login name's first five
// characters, ".QX1": !BANNA.QX1 for ANNA of OPB, !.QX1 for nobody.
std::string score_file_name(const Student& student);

// The name to try when the score file's name is taken by another student:
// the n-th (n from 2) keeps the "!", the section letter and the extension,
// so !BANNA.QX1 gives !BANNA-2.QX1, !BANNA-3.QX1, ...
std::string other_score_file_name(std::string_view file_name, int n);

// Whether a file's first line is the header of this student's file: the
// same names list, so the same login name and section.
bool is_header_of(std::string_view first_line, std::string_view names_list);

// The record of a lesson, all but the date and time.
ScoreRecord score_record(const Lesson& lesson);

// The file's bytes for a record whose date and time are set: what
// write_score_record writes.
std::string score_file_bytes(const ScoreRecord& record);

// Writes the record through the console's score-file operations, reading
// the date and the time as line 1 is first written (a record that has them
// keeps them).
void write_score_record(Console& console, ScoreRecord& record);

}  // namespace korvela
