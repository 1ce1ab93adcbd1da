/*
 * Turns a lesson into the score file's contents. score_record gathers all but the date and time,
 * which the caller sets before score_file_bytes, while write_score_record reads them itself when
 * missing. These two lay out the same fields in the same order, one into a string and one through
 * the console, so a change to one belongs in both.
 */
#include "scores/score_record.h"

#include "console/number_text.h"
#include "console/utf8.h"

namespace korvela {

std::string result_line(int slot, int tries) {
    return format_number(slot) + ". # OF TRIES TO COMPLETE ORDER:  " + format_number(tries);
}

std::string score_file_name(const Student& student) {
    const std::string_view section = student.section_code;
    std::string name(score_file_prefix);
    // For section OPB the part without its last character is OP, two bytes, so substr(2) gives B;
    // a multi-byte last character stays whole.
    name += section.substr(utf8::without_last_char(section).size());  // its last character, if any
    name += utf8::first_chars(student.login_name, 5);
    name += score_file_extension;
    return name;
}

std::string other_score_file_name(std::string_view file_name, int n) {
    // The extension is cut off by its length alone, so file_name has to end in it.
    std::string_view stem = file_name.substr(0, file_name.size() - score_file_extension.size());
    return std::string(stem) + "-" + std::to_string(n) + std::string(score_file_extension);
}

bool is_header_of(std::string_view first_line, std::string_view names_list) {
    // Columns count characters: a name in another script takes more bytes.
    const std::size_t before = names_list_column - 1;
    // A shorter line would leave nothing after the cut, and that would equal the empty names list
    // of a lesson without a student.
    if (utf8::length(first_line) < before) return false;
    return first_line.substr(utf8::first_chars(first_line, before).size()) == names_list;
}

ScoreRecord score_record(const Lesson& lesson) {
    ScoreRecord record;
    record.file_name = score_file_name(lesson.student);
    if (lesson.student_count >= 1) {
        const Student& s = lesson.student;
        record.names_list = s.login_name + s.section_code;
        record.overall_line = std::string(overall_start) + s.login_name + std::string(score_separator) +
                              format_number(static_cast<double>(s.score));
    }
    record.titles = lesson.catalogue.title_table;
    record.result_lines = lesson.results.result_lines;
    return record;
}

std::string score_file_bytes(const ScoreRecord& record) {
    std::string bytes;
    std::size_t column = 0;  // in characters, as the print zones count
    const auto field = [&](std::string_view text) {
        bytes += text;
        column += utf8::length(text);
    };
    // A field that ends exactly on a zone border gets a whole zone of blanks, so at least one
    // blank stands between two fields.
    const auto next_zone = [&] { field(std::string(score_zone_width - column % score_zone_width, ' ')); };
    field(record.file_name);
    next_zone();
    field(record.date);
    next_zone();
    field(record.time);
    next_zone();
    field(record.names_list);
    bytes += score_line_end;
    bytes += record.overall_line;
    bytes += score_line_end;
    // A slot without a text still gets its separator and line end, so the number of lines stays
    // fixed.
    for (int slot = 1; slot <= text_slots; ++slot) {
        bytes += record.titles[slot];
        bytes += title_separator;
        bytes += record.result_lines[slot];
        bytes += score_line_end;
    }
    return bytes;
}

void write_score_record(Console& console, ScoreRecord& record) {
    console.write_field(record.file_name);
    console.next_zone();
    // Once for the whole save: a save that has to try another name writes
    // the same bytes again, which the storage then need not write twice.
    if (record.date.empty() || record.time.empty()) {
        // If either is missing both are read, so a kept date is not paired with a later time.
        record.date = console.today_text();
        record.time = console.time_text();
    }
    console.write_field(record.date);
    console.next_zone();
    console.write_field(record.time);
    console.next_zone();
    console.write_field(record.names_list);
    console.end_record();
    console.write_field(record.overall_line);
    console.end_record();
    for (int slot = 1; slot <= text_slots; ++slot) {
        console.write_field(record.titles[slot]);
        console.write_field(title_separator);
        console.write_field(record.result_lines[slot]);
        console.end_record();
    }
}

}  // namespace korvela
