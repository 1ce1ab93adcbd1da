#include "exercise/check_order.h"

#include "console/number_text.h"

namespace korvela {

namespace {

// The first position whose line is not the correct one; 0 when all are.
int first_wrong_line(const Lesson& lesson) {
    for (int position = 1; position <= lines_per_text; ++position) {
        const auto p = static_cast<std::size_t>(position);
        if (lesson.work_lines[p] != lesson.correct_lines[p]) return position;
    }
    return 0;
}

void show_row(Console& console, int row, int column, std::string_view text) {
    console.move_to(row, column);
    console.print_text(text);
    console.new_line();
}

void report_error(Console& console, int line) {
    console.move_to(18, 10);
    console.print_text("ERROR IN LINE ");
    console.print_number(line);
    console.new_line();
    console.busy_pause(30000);
    console.busy_pause(50000);
}

void complete(Lesson& lesson, Console& console) {
    // 37 blanks leave the legend's last three characters; the line end on
    // row 24 scrolls them up, and the prompt below covers them there.
    for (int row = 18; row <= 24; ++row) show_row(console, row, 1, std::string(37, ' '));
    show_row(console, 18, 10, " YES! YOUR ORDER IS CORRECT.");
    show_row(console, 21, 1, "PRESS RETURN TO CONTINUE                    ");

    // Anything typed goes on; the entry is read as a number and not used.
    std::string entry;
    console.input_line_into(entry, "");
    static_cast<void>(read_number(entry));

    show_row(console, 21, 1, std::string(38, ' '));
    console.busy_pause(30000);

    // From here on the text counts as done, even if the stop key comes.
    const auto text = static_cast<std::size_t>(lesson.current_text);
    lesson.tries_table[text] = lesson.turn_count;

    console.move_to(21, 1);
    console.print_text("YOU DID ");
    console.print_text(lesson.title_table[text]);
    console.print_text(" IN ");
    console.print_number(lesson.tries_table[text]);
    console.print_text(" TURNS.");
    console.new_line();
    console.busy_pause(60000);
}

}  // namespace

OrderResult check_order(Lesson& lesson, Console& console) {
    const int wrong = first_wrong_line(lesson);
    if (wrong != 0) {
        report_error(console, wrong);
        return OrderResult::wrong;
    }
    complete(lesson, console);
    return OrderResult::right;
}

}  // namespace korvela
