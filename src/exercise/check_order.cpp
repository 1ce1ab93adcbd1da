#include "exercise/check_order.h"

#include "console/number_text.h"
#include "scores/progress.h"

namespace korvela {

namespace {

// The first position whose line is not the correct one; 0 when all are.
int first_wrong_line(const Lesson& lesson) {
    for (int position = 1; position <= lines_per_text; ++position) {
        if (lesson.board.work_lines[position] != lesson.board.correct_lines[position]) return position;
    }
    return 0;
}

constexpr long error_pause = 30000;
constexpr long error_second_pause = 50000;
constexpr long continue_pause = 30000;
constexpr long turns_pause = 60000;

void report_error(Console& console, int line) {
    console.move_to(18, 10);
    console.print_text("ERROR IN LINE ");
    console.print_number(line);
    console.new_line();
    console.busy_pause(error_pause);
    console.busy_pause(error_second_pause);
}

// The one place the tries table is written: the text counts as done from
// the moment its order is right, so a stop key, a request to leave or a
// hang-up before the student goes on still keeps it with its turns.
void record_tries(Lesson& lesson, Console& console, Records& records) {
    const int text = lesson.board.current_text;
    lesson.results.tries_table[text] = lesson.board.turn_count;
    tell_text_done(lesson, console, records);
}

void complete(Lesson& lesson, Console& console, Records& records) {
    record_tries(lesson, console, records);

    // 37 blanks leave the legend's last three characters; the line end on
    // row 24 scrolls them up, and the prompt below covers them there.
    for (int row = 18; row <= 24; ++row) show_line(console, row, 1, std::string(37, ' '));
    show_line(console, 18, 10, " YES! YOUR ORDER IS CORRECT.");
    show_line(console, 21, 1, "PRESS RETURN TO CONTINUE                    ");

    // Anything typed goes on; the entry is read as a number and not used.
    std::string entry;
    console.input_line_into(entry, "");
    static_cast<void>(read_number(entry));

    show_line(console, 21, 1, std::string(38, ' '));
    console.busy_pause(continue_pause);

    const int text = lesson.board.current_text;
    console.move_to(21, 1);
    console.print_text("YOU DID ");
    console.print_text(lesson.catalogue.title_table[text]);
    console.print_text(" IN ");
    console.print_number(lesson.results.tries_table[text]);
    console.print_text(" TURNS.");
    console.new_line();
    console.busy_pause(turns_pause);
}

}  // namespace

OrderResult check_order(Lesson& lesson, Console& console, Records& records) {
    const int wrong = first_wrong_line(lesson);
    if (wrong != 0) {
        report_error(console, wrong);
        return OrderResult::wrong;
    }
    complete(lesson, console, records);
    return OrderResult::right;
}

}  // namespace korvela
