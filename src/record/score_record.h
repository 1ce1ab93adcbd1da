#pragma once

#include <string>

#include "lesson/lesson.h"
#include "record/score_file_format.h"

// The score file as the lesson fills it, and its one encoder; the format is
// in record/score_file_format.h.

namespace korvela {

static_assert(score_file_lines == 2 + text_slots, "the header, the overall line and a line per text slot");

struct ScoreRecord {
    std::string file_name;  // as built, letter case as typed
    std::string date;       // today_text, read as the save begins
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

// Whether a file's first line is the header of this student's file: the
// same names list, so the same login name and section.
bool is_header_of(std::string_view first_line, std::string_view names_list);

// The record of a lesson, all but the date and time.
ScoreRecord score_record(const Lesson& lesson);

// The whole file's bytes for a record whose date and time are set: what
// every store keeps, byte for byte.
std::string score_file_bytes(const ScoreRecord& record);

}  // namespace korvela
