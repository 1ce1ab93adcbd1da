#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lesson/table.h"

// Everything the program keeps while it runs, split by who owns it and how
// long it lives.  The kept texts (the teacher's) are what the catalogue load
// adds to the built-in texts and last as long as the program; everything
// else belongs to one run and is assigned afresh at every start, so nothing
// of it survives a restart.

namespace korvela {

inline constexpr int text_slots = 20;
inline constexpr int line_slots = 200;
inline constexpr int lines_per_text = 10;

// A text from outside the program (a teacher's), for the slots after the
// built-in ones.  Its lines stand in their correct order, stored at the
// width the board shows them.
struct OwnText {
    std::string title;
    Table<std::string, lines_per_text> lines;
};

struct Lesson;

// The teacher's texts, read once before the screen is touched and kept
// across restarts: every start's catalogue load takes them again.
struct KeptTexts {
    std::vector<OwnText> own_texts;  // slots 14 onwards, in order
    // Where the lesson's record is a learning platform's attempt: at every
    // start, once the student signed in and the catalogue is loaded, takes
    // up what the attempt holds so far (a no-op when it holds nothing of
    // this student's).
    std::function<void(Lesson&)> take_up_attempt;
};

struct Student {
    std::string login_name;
    std::string section_code;
    long score = 0;
};

// The text catalogue as the lesson reads it: the line table and the title
// table, filled by the catalogue load from the built-in and the kept texts.
struct TextCatalogue {
    Table<std::string, line_slots> line_table;
    Table<std::string, text_slots> title_table;
};

// The text being put in order.
struct Board {
    Table<std::string, lines_per_text> correct_lines;
    Table<std::string, lines_per_text> work_lines;
    int current_text = 0;
    int turn_count = 0;
    int bar_position = 1;
};

struct Results {
    Table<int, text_slots> tries_table;
    // The texts put in order so far: those with a count of turns.
    int texts_done() const {
        int done = 0;
        for (const int tries : tries_table) done += tries > 0 ? 1 : 0;
        return done;
    }
    Table<std::string, text_slots> result_lines;
    // The name the last save used, when the student's own name was taken by
    // a classmate's file; empty otherwise.
    std::string saved_as;
    // With saved_as: why the own name was left, when not for a classmate's
    // file ("THE NAME IS LOCKED BY A FOLDER"); empty when it was.
    std::string saved_as_because;
    // The name (on disk) of the last good save of this run, kept when a
    // later one fails: "4" tries it right after the own name.
    std::string last_saved_name;
};

struct Lesson {
    KeptTexts kept;

    // One student signs in per run: the count is 0 until the title screen is
    // left, then 1.
    int student_count = 0;
    Student student;
    TextCatalogue catalogue;
    Board board;
    Results results;

    // The reset step of start-up: every piece of the run as new.
    void start_afresh() {
        student_count = 0;
        student = {};
        catalogue = {};
        board = {};
        results = {};
    }
};

}  // namespace korvela
