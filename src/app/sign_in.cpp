/*
 * Asks for a login name and then a section, putting each question again on a cleared screen until
 * its answer is accepted, and reads both answers directly into the lesson, so the checks work on
 * the stored text.
 */
#include "app/sign_in.h"

#include <array>
#include <string_view>

#include "console/utf8.h"

namespace korvela {

namespace {

constexpr std::size_t longest_login_name = 8;
constexpr std::array<std::string_view, 6> section_codes{"OPA", "OPB", "OPC", "OPD", "OPE", "OPF"};

}  // namespace

void sign_in(Lesson& lesson, Console& console) {
    for (int student = 1; student <= lesson.student_count; ++student) {
        ask_login_name(lesson, console, student);
        ask_section(lesson, console, student);
    }
}

void ask_login_name(Lesson& lesson, Console& console, int) {  // one student, one slot
    std::string& name = lesson.student.login_name;
    for (;;) {
        console.clear_screen();
        show_line(console, 10, 2, "WRITE YOUR LOGIN NAME, PLEASE.");
        console.new_line();
        console.print_text("FOR EXAMPLE: TAVRIN.03");
        console.new_line();
        console.input_line_into(name, "");
        if (!name.empty()) break;
        console.ring_bell();
    }
    // Cut only once the loop has a non-empty name; the example on the screen, TAVRIN.03, has nine
    // characters and is kept as TAVRIN.0.
    name = std::string(utf8::first_chars(name, longest_login_name));
}

void ask_section(Lesson& lesson, Console& console, int student) {
    std::string& section = lesson.student.section_code;
    for (;;) {
        console.clear_screen();
        console.move_to(10, 2);
        console.print_text("WRITE YOUR SECTION ");
        console.print_number(student);
        console.print_text(" (OPA, OPB ...)");
        console.new_line();
        console.input_line_into(section, "");
        if (section.empty()) continue;
        // The match is exact and whole: OPA passes, while OPAB or OPG brings the question back.
        for (std::string_view code : section_codes) {
            if (section == code) return;
        }
    }
}

}  // namespace korvela
