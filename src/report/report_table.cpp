/*
 * Lays the class report out as plain text for a terminal, aiming at lines of report_columns.
 * class_report_table appends the blocks to one string in reading order. Tables are built from
 * cell(), which pads or cuts to a fixed width, and running text goes through wrapped(), which
 * breaks at blanks. Both clean their text with printable() first and count code points, so header
 * and rows line up as long as their widths agree.
 */
#include "report/report_table.h"

#include <algorithm>
#include <vector>

#include "console/utf8.h"

namespace korvela {

namespace {

// One column per code point, as the lesson counts them.  A control
// character in a name must not reach the terminal as one.
std::string printable(std::string_view text) {
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        // Decoding first matters for 0x80 to 0x9f, which some terminals obey as control codes but
        // which also occur as bytes inside ordinary UTF-8 letters. Each one becomes a single "?",
        // so the width does not change.
        const char32_t ch = utf8::next(text, pos);
        utf8::append(out, ch < 0x20 || (ch >= 0x7f && ch < 0xa0) ? U'?' : ch);
    }
    return out;
}

enum class Align { left, right };

// The text in exactly `width` columns: cut with "~" when longer.
std::string cell(std::string_view text, std::size_t width, Align align = Align::left) {
    std::string shown = printable(text);
    std::size_t length = utf8::length(shown);
    // With width 5, "Martinez" becomes "Mart~". `width` must be at least 1; setting `length` to it
    // afterwards keeps the padding below from wrapping.
    if (length > width) {
        shown = std::string(utf8::first_chars(shown, width - 1)) + "~";
        length = width;
    }
    const std::string pad(width - length, ' ');
    return align == Align::left ? shown + pad : pad + shown;
}

// Fits a column to its longest text within limits: with 4 and 12, a longest name of 9 gives 9 and
// one of 15 gives 12, which cell() then cuts. `least` leaves room for the heading, also when there
// are no rows.
std::size_t widest(const ClassReport& report, std::size_t least, std::size_t most, auto text_of) {
    std::size_t width = least;
    for (const ReportRow& row : report.rows) width = std::max(width, utf8::length(printable(text_of(row))));
    return std::min(width, most);
}

// Removes the padding at the end of a line. On a line of nothing but blanks the search gives npos,
// and npos + 1 is 0, so the whole line goes and just the line end is left.
std::string trimmed(std::string line) {
    line.erase(line.find_last_not_of(' ') + 1);
    return line + "\n";
}

// Used both to measure the columns and to fill them, so the two agree.
std::string tries_text(long tries) { return tries > 0 ? std::to_string(tries) : "-"; }

void students_table(const ClassReport& report, std::string& out) {
    const auto section_of = [](const ReportRow& row) { return row.section_code; };
    const std::size_t name_width = widest(report, 4, 12, shown_name);
    const std::size_t section_width = widest(report, 3, 7, section_of);
    // Grows to the longest slot number or count of tries, so cell() does not cut a figure in these
    // columns.
    std::size_t slot_width = 2;
    for (const TextSummary& text : report.texts) {
        slot_width = std::max(slot_width, std::to_string(text.slot).size());
        for (const ReportRow& row : report.rows)
            slot_width = std::max(slot_width, tries_text(row.tries[text.slot]).size());
    }
    // Starts each row in each block, so a student can be found again in the later ones. The marks
    // are explained by twice_note(): "*" for the run that counts, "+" for the others.
    const auto identity = [&](const ReportRow& row) {
        return std::string(!row.found_twice ? " "
                           : row.counted    ? "*"
                                            : "+") +
               cell(shown_name(row), name_width) + " " + cell(row.section_code, section_width);
    };
    // These sums must match what identity() and the first block write, gaps included. The date is
    // added as it is, without cell(), so it has to fill its 10 columns itself.
    const std::size_t identity_width = 1 + name_width + 1 + section_width;
    const std::size_t first_width = identity_width + 2 + 10 + 1 + 5 + 1 + 5 + 1 + 4;

    // As many text columns as fit; the rest in further blocks under the first.
    std::size_t next = 0;
    bool first = true;
    // Runs at least once, so the students are listed even when no text is in use.
    do {
        const std::size_t used = first ? first_width : identity_width;
        // A text takes its width and one blank: with 30 columns left and a width of 2, ten fit.
        // The minimum of 1 makes `next` advance in each round. `used` is at most 50 (21 for the
        // identity, 29 for the rest) and must stay below report_columns, as the subtraction is
        // unsigned.
        const std::size_t fit = std::max<std::size_t>((report_columns - used) / (slot_width + 1), 1);
        const std::size_t end = std::min(report.texts.size(), next + fit);
        // The leading blank stands over the mark that identity() writes.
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
                const bool did = s.signed_in && s.texts_done > 0;
                line += "  " + s.date + " " + cell(did ? std::to_string(s.score) : "-", 5, Align::right) + " " +
                        cell(s.signed_in ? std::to_string(s.gradebook) : "-", 5, Align::right) + " " +
                        cell(std::to_string(s.texts_done), 4, Align::right);
            }
            for (std::size_t t = next; t < end; ++t)
                line += " " + cell(tries_text(s.tries[report.texts[t].slot]), slot_width, Align::right);
            out += trimmed(line);
        }
        next = end;
        first = false;
    } while (next < report.texts.size());
}

void texts_table(const ClassReport& report, std::string& out) {
    // The title gets what the other columns and the gaps, 43 in all, leave over. The numbers are
    // the lengths of the headings, so a changed heading needs a changed width here and in the
    // rows.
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
    // The widths in the rows below, 7, 8, 12, 10 and 10, are the lengths of these headings.
    out += "SECTION  STUDENTS  NOTHING DONE  MEAN SCORE  MEAN 0-100\n";
    for (const SectionSummary& s : report.sections) {
        const bool any = !s.scores.empty();
        out += trimmed(cell(s.section.empty() ? "(none)" : s.section, 7) + "  " +
                       cell(std::to_string(s.students), 8, Align::right) + "  " +
                       cell(std::to_string(s.did_nothing), 12, Align::right) + "  " +
                       cell(any ? report_figure(s.mean_score) : "-", 10, Align::right) + "  " +
                       cell(any ? report_figure(s.mean_gradebook) : "-", 10, Align::right));
    }
}

// Lines of at most the report's width, broken at the blanks of text but
// never inside a file name, the first indented by `first`, the
// rest by `rest`; a word or a file name longer than a line stands alone on
// one rather than broken.
void wrapped(const std::vector<ReportText>& pieces, std::size_t first, std::size_t rest, std::string& out) {
    // Begins with one empty word that the pieces keep adding to, so pieces without a blank between
    // them join into one word. That is why callers put a blank in front of a reason or between a
    // colon and a path.
    std::vector<std::string> words(1);
    for (const ReportText& piece : pieces) {
        const std::string text = printable(piece.text);
        for (const char ch : text) {
            // A blank in a whole piece stays part of the word, which keeps a file name with blanks
            // on one line. Elsewhere a run of blanks counts as one.
            if (ch == ' ' && !piece.whole) {
                if (!words.back().empty()) words.emplace_back();
            } else {
                words.back() += ch;
            }
        }
    }
    // Left over when the text is empty or ends in a blank.
    if (words.back().empty()) words.pop_back();
    std::string line(first, ' ');
    std::size_t length = first, indent = first;
    for (const std::string& word : words) {
        const std::size_t word_length = utf8::length(word);
        // `length > indent` means the line already holds a word. Without that test a word too long
        // for a line would first push out an empty one.
        if (length > indent && length + 1 + word_length > report_columns) {
            out += trimmed(line);
            line.assign(rest, ' ');
            length = indent = rest;
        }
        if (length > indent) {
            line += ' ';
            ++length;
        }
        line += word;
        length += word_length;
    }
    out += trimmed(line);
}

// Plain text starts at the margin, and its further lines are indented by 2.
void wrapped(const std::string& text, std::string& out) { wrapped({{text}}, 0, 2, out); }

void note_lines(const std::vector<FileNote>& notes, std::string& out) {
    for (const FileNote& note : notes) wrapped({{note.name + ":", true}, {" " + note.why}}, 2, 6, out);
}

void unread_lists(const ClassReport& report, std::string& out) {
    // One blank line goes before each list, but none is added when the output already ends in one,
    // as after the headline of a report without rows or class list.
    const char* gap = out.ends_with("\n\n") ? "" : "\n";
    if (!report.refused.empty()) {
        out += gap + std::string("COULD NOT BE READ:\n");
        gap = "\n";
        note_lines(report.refused, out);
    }
    if (!report.skipped.empty()) {
        out += gap + std::string("SKIPPED:\n");
        note_lines(report.skipped, out);
    }
}

std::string run_figure(const ReportRow& row) { return "(0-100: " + std::to_string(row.gradebook) + ")"; }

// Which students ran more than once and which run counts, so the teacher
// can look.
void twice_note(const ClassReport& report, std::string& out) {
    bool any = false;
    for (const ReportRow& row : report.rows) {
        if (!row.found_twice) continue;
        // The explanation comes once, before the first such row, and not at all when nobody ran
        // twice.
        if (!any)
            wrapped(
                "More than one run: each student's best run (*) counts, her other runs (+) are listed as also ran "
                "and count in no figure:",
                out);
        any = true;
        wrapped({{std::string(row.counted ? "* " : "+ ") + row.login_name + " " + row.section_code +
                  (row.counted ? ", best run " : ", also ran ") + run_figure(row) + ":"},
                 {" "},
                 {row.path, true}},
                2, 6, out);
    }
}

void class_list_lines(const ClassReport& report, std::string& out) {
    if (!report.class_list) return;
    const ClassListCheck& list = *report.class_list;
    // Unsigned, so `missing` must not be longer than the list itself.
    const std::size_t with_file = list.listed - list.missing.size();
    out += "\n";
    wrapped({{"CLASS LIST: " + std::to_string(list.listed) + " students, " + std::to_string(with_file) +
              " of them with a file, in "},
             {list.file, true}},
            0, 6, out);
    out += "NO FILE: " + (list.missing.empty() ? std::string("none") : std::to_string(list.missing.size())) +
           " on the list\n";
    // Marked as whole, so the login and the section stay on one line.
    for (const auto& [login, section] : list.missing) wrapped({{login + " " + section, true}}, 2, 2, out);
    out +=
        "NOT ON THE LIST: " + (list.not_listed.empty() ? std::string("none") : std::to_string(list.not_listed.size())) +
        " with a file\n";
    // Positions in report.rows, valid as long as its order is unchanged.
    for (const std::size_t i : list.not_listed) {
        const ReportRow& row = report.rows[i];
        wrapped({{row.login_name + " " + row.section_code, true}, {" "}, {row.path, true}}, 2, 6, out);
    }
}

}  // namespace

std::string class_report_table(const ClassReport& report) {
    std::string out;
    wrapped("CLASS REPORT: " + report_headline(report), out);
    if (const std::vector<ReportText> source = report_source(report); !source.empty()) wrapped(source, 0, 2, out);
    wrapped(report_students_line(report), out);
    out += "\n";
    // Without rows the tables are skipped, but the class list and the unread files are still
    // reported, since they can explain why there is nothing else.
    if (report.rows.empty()) {
        class_list_lines(report, out);
        unread_lists(report, out);
        return out;
    }
    students_table(report, out);
    // Follows the table directly, because it explains the marks used there.
    twice_note(report, out);
    class_list_lines(report, out);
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
