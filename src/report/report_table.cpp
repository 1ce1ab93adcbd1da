/*
 * Lays the report out as plain text in fixed columns, appending to one string that
 * class_report_table creates. Text of varying length goes through cell() or wrapped(), which
 * replace control characters and then measure in characters, so padding and cutting agree with
 * what is shown. The student table alone has a variable number of columns and repeats itself in
 * blocks when the texts do not fit side by side. The sections part themselves with blank lines,
 * for which unread_lists looks at how the text so far ends.
 */
#include "report/report_table.h"

#include <algorithm>

#include "console/utf8.h"

namespace korvela {

namespace {

// One column per code point, as the lesson counts them.  A control
// character in a name must not reach the terminal as one.
std::string printable(std::string_view text) {
    // A question mark takes one column like the character it replaces, so the length stays the
    // same.
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t ch = utf8::next(text, pos);
        utf8::append(out, ch < 0x20 || (ch >= 0x7f && ch < 0xa0) ? U'?' : ch);
    }
    return out;
}

enum class Align { left, right };

// The text in exactly `width` columns: cut with "~" when longer.
std::string cell(std::string_view text, std::size_t width, Align align = Align::left) {
    // Made printable before it is measured, so that length and content belong together.
    std::string shown = printable(text);
    std::size_t length = utf8::length(shown);
    // The "~" takes the last column, so `width` must be at least 1. Setting length to width leaves
    // no padding and keeps the subtraction below from wrapping.
    if (length > width) {
        shown = std::string(utf8::first_chars(shown, width - 1)) + "~";
        length = width;
    }
    const std::string pad(width - length, ' ');
    return align == Align::left ? shown + pad : pad + shown;
}

// `least` is the length of the column's heading, which therefore fits even above short values;
// `most` keeps one long name from taking the room of the text columns. text_of is whatever gives a
// row's text, a function or a lambda.
std::size_t widest(const ClassReport& report, std::size_t least, std::size_t most, auto text_of) {
    std::size_t width = least;
    for (const ReportRow& row : report.rows) width = std::max(width, utf8::length(printable(text_of(row))));
    return std::min(width, most);
}

std::string trimmed(std::string line) {
    // On a line of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so the whole line
    // is erased and a bare line end remains.
    line.erase(line.find_last_not_of(' ') + 1);
    return line + "\n";
}

std::string tries_text(long tries) { return tries > 0 ? std::to_string(tries) : "-"; }

void students_table(const ClassReport& report, std::string& out) {
    const auto section_of = [](const ReportRow& row) { return row.section_code; };
    const std::size_t name_width = widest(report, 4, 12, shown_name);
    const std::size_t section_width = widest(report, 3, 7, section_of);
    // Wide enough for the longest slot number and the longest count in the table, so no count is
    // cut. One count of 105 makes all text columns 3 wide.
    std::size_t slot_width = 2;
    for (const TextSummary& text : report.texts) {
        slot_width = std::max(slot_width, std::to_string(text.slot).size());
        for (const ReportRow& row : report.rows)
            slot_width = std::max(slot_width, tries_text(row.tries[text.slot]).size());
    }
    // Starts the line in every block, so a row in a later block can still be matched to its
    // student.
    const auto identity = [&](const ReportRow& row) {
        return std::string(!row.found_twice ? " "
                           : row.counted    ? "*"
                                            : "+") +
               cell(shown_name(row), name_width) + " " + cell(row.section_code, section_width);
    };
    // Has to equal what identity() produces: mark, name, blank, section. At the widest that is 1 +
    // 12 + 1 + 7 = 21.
    const std::size_t identity_width = 1 + name_width + 1 + section_width;
    // Adds the gap and the date, score, 0-100 and done columns with their blanks, 29 in all, so 50
    // at the widest.
    const std::size_t first_width = identity_width + 2 + 10 + 1 + 5 + 1 + 5 + 1 + 4;

    // As many text columns as fit; the rest in further blocks under the first.
    std::size_t next = 0;
    bool first = true;
    // Runs once even with no text in use, so the students and their scores are still listed.
    do {
        const std::size_t used = first ? first_width : identity_width;
        // Each text column takes its width and a blank. At the widest, with slots of 2, the first
        // block holds (80 - 50) / 3 = 10 texts and a later one (80 - 21) / 3 = 19. The minimum of
        // 1 makes `next` advance, without which the loop would not end.
        const std::size_t fit = std::max<std::size_t>((report_columns - used) / (slot_width + 1), 1);
        const std::size_t end = std::min(report.texts.size(), next + fit);
        std::string header = " " + cell("NAME", name_width) + " " + cell("SEC", section_width);
        if (first)
            header += "  " + cell("DATE", 10) + " " + cell("SCORE", 5, Align::right) + " " +
                      cell("0-100", 5, Align::right) + " " + cell("DONE", 4, Align::right);
        for (std::size_t t = next; t < end; ++t)
            header += " " + cell(std::to_string(report.texts[t].slot), slot_width, Align::right);
        if (!first) out += "\n";
        out += trimmed(header);
        for (const ReportRow& row : report.rows) {
            const ReportRow& s = row;
            std::string line = identity(row);
            if (first) {
                // Signed in with nothing done shows "-" as score but keeps the 0-100 figure.
                const bool did = s.signed_in && s.texts_done > 0;
                // The date is added without cell(), so it has to be ten characters long for the
                // columns after it to line up.
                line += "  " + s.date + " " + cell(did ? std::to_string(s.score) : "-", 5, Align::right) + " " +
                        cell(s.signed_in ? std::to_string(s.gradebook) : "-", 5, Align::right) + " " +
                        cell(std::to_string(s.texts_done), 4, Align::right);
            }
            // The same range as in the header, looked up by slot number because texts may skip
            // slots.
            for (std::size_t t = next; t < end; ++t)
                line += " " + cell(tries_text(s.tries[report.texts[t].slot]), slot_width, Align::right);
            out += trimmed(line);
        }
        next = end;
        first = false;
    } while (next < report.texts.size());
}

void texts_table(const ClassReport& report, std::string& out) {
    // What the other columns and the gaps leave for the title: 80 - 43 = 37. The numbers are the
    // widths of the headings below and of the cells in each row, so a change to one column has to
    // be made in all three places.
    const std::size_t title_width = report_columns - (4 + 2 + 2 + 6 + 2 + 7 + 2 + 10 + 2 + 6);
    out += trimmed(cell("TEXT", 4) + "  " + cell("TITLE", title_width) + "  " + "FEWEST" + "  " + "DONE BY" + "  " +
                   "MEAN TRIES" + "  " + "MEDIAN");
    for (const TextSummary& t : report.texts) {
        const bool done = t.students > 0;
        out += trimmed(cell(std::to_string(t.slot), 4, Align::right) + "  " + cell(t.title, title_width) + "  " +
                       cell(std::to_string(t.fewest), 6, Align::right) + "  " +
                       cell(std::to_string(t.students), 7, Align::right) + "  " +
                       cell(done ? report_figure(t.mean_tries) : "-", 10, Align::right) + "  " +
                       cell(done ? report_figure(t.median_tries) : "-", 6, Align::right));
    }
}

void sections_table(const ClassReport& report, std::string& out) {
    out += "SECTION  STUDENTS  NOTHING DONE  MEAN SCORE  MEAN 0-100\n";
    for (const SectionSummary& s : report.sections) {
        const bool any = !s.scores.empty();
        // The widths 7, 8, 12, 10 and 10 are the lengths of the five headings above.
        out += trimmed(cell(s.section.empty() ? "(none)" : s.section, 7) + "  " +
                       cell(std::to_string(s.students), 8, Align::right) + "  " +
                       cell(std::to_string(s.did_nothing), 12, Align::right) + "  " +
                       cell(any ? report_figure(s.mean_score) : "-", 10, Align::right) + "  " +
                       cell(any ? report_figure(s.mean_gradebook) : "-", 10, Align::right));
    }
}

// Long lines broken at the width, the rest indented.
void wrapped(std::string_view text, std::string& out) {
    // The two blanks are part of the text, so they count towards the first line. A message of 100
    // characters becomes 102: 80 on the first line and 22 on the second, behind 6 blanks.
    std::string line = "  " + printable(text);
    constexpr std::size_t indent = 6;
    for (bool first = true; !line.empty(); first = false) {
        const std::size_t room = report_columns - (first ? 0 : indent);
        // Taken by characters, so the break cannot fall inside one. `part` points into `line` and
        // is copied out before the erase makes it invalid.
        const std::string_view part = utf8::first_chars(line, room);
        out += trimmed(std::string(first ? 0 : indent, ' ') + std::string(part));
        line.erase(0, part.size());
    }
}

void unread_lists(const ClassReport& report, std::string& out) {
    // With no rows the text already ends in a blank line after the headline; after a table it does
    // not. Either way one blank line comes before the list.
    const char* gap = out.ends_with("\n\n") ? "" : "\n";
    if (!report.refused.empty()) {
        out += gap + std::string("COULD NOT BE READ:\n");
        // The second list follows the lines of the first, so now it needs its own blank line.
        gap = "\n";
        for (const std::string& line : report.refused) wrapped(line, out);
    }
    if (!report.skipped.empty()) {
        out += gap + std::string("SKIPPED:\n");
        for (const std::string& line : report.skipped) wrapped(line, out);
    }
}

// Which files share a name and section, so the teacher can look.
void twice_note(const ClassReport& report, std::string& out) {
    bool any = false;
    for (const ReportRow& row : report.rows) {
        if (!row.found_twice) continue;
        // The heading is written at the first such row, so a report without any adds nothing.
        if (!any) out += "* in more than one file: the latest (*) counts, the earlier (+) do not:\n";
        any = true;
        const std::string who = "  " + std::string(row.counted ? "*" : "+") + " " + printable(row.login_name) + " " +
                                printable(row.section_code) + "  ";
        // The path gets what the name leaves over. Counting `who` as at most half the width gives
        // the path at least 40 columns and keeps the subtraction from wrapping.
        out += trimmed(who + cell(row.path, report_columns - std::min(utf8::length(who), report_columns / 2)));
    }
}

}  // namespace

std::string class_report_table(const ClassReport& report) {
    std::string out = "CLASS REPORT: " + report_headline(report) + "\n" + report_students_line(report) + "\n\n";
    // Without a row there is nothing to tabulate, but the files refused or skipped may be the very
    // reason, so they are still listed.
    if (report.rows.empty()) {
        unread_lists(report, out);
        return out;
    }
    students_table(report, out);
    twice_note(report, out);
    if (!report.texts.empty()) {
        out += "\n";
        texts_table(report, out);
    }
    if (!report.sections.empty()) {
        out += "\n";
        sections_table(report, out);
    }
    unread_lists(report, out);
    return out;
}

}  // namespace korvela
