#include "scores/save_scores.h"

#include "console/utf8.h"
#include "menu/menu.h"

namespace korvela {

std::string score_file_name(const Lesson& lesson) {
    const Student& first = lesson.students[1];
    const std::string_view section = first.section_code;
    std::string name = "!";
    name += section.substr(utf8::without_last_char(section).size());  // its last character, if any
    name += utf8::first_chars(first.login_name, 5);
    name += ".QX1";
    return name;
}

Step save_scores(Lesson& lesson, Console& console) {
    std::string names_list;
    std::string overall_line;
    for (int student = 1; student <= lesson.student_count; ++student) {
        const Student& s = lesson.students[static_cast<std::size_t>(student)];
        console.print_text("SAVING SCORES ...");
        console.new_line();
        console.busy_pause(20000);
        names_list += s.login_name + s.section_code;
        overall_line += "OVERALL SCORES FOR " + s.login_name + ": " + console.format_number(static_cast<double>(s.score));
    }
    // A text completed since the menu was last drawn (the tenth, or one
    // finished just before the stop key) is written with its tries too.
    for (int slot = 1; slot <= text_slots; ++slot) {
        const int tries = lesson.tries_table[static_cast<std::size_t>(slot)];
        if (tries > 0) lesson.result_lines[static_cast<std::size_t>(slot)] = result_line(slot, tries);
    }
    const std::string file_name = score_file_name(lesson);

    console.open_score_file(file_name);
    console.write_field(file_name);
    console.next_zone();
    console.write_field(console.today_text());
    console.next_zone();
    console.write_field(console.time_text());
    console.next_zone();
    console.write_field(names_list);
    console.end_record();
    console.write_field(overall_line);
    console.end_record();
    for (int slot = 1; slot <= text_slots; ++slot) {
        console.write_field(lesson.title_table[static_cast<std::size_t>(slot)]);
        console.write_field(" - ");
        console.write_field(lesson.result_lines[static_cast<std::size_t>(slot)]);
        console.end_record();
    }
    console.close_score_file();
    return Step::teachers_menu;
}

}  // namespace korvela
