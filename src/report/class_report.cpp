/*
 * Gathers the scores read from many files into one report and words its summary lines. add turns a
 * file into a row and notes which slots and titles it uses; finish then sorts the rows, marks one
 * run per student as counted, and builds the text and section figures from counted rows alone.
 * check_class_list compares those counted rows with a teacher's list, so it needs a finished
 * report, and report_students_line mentions missing students only once that check has been made.
 * The builder's rows are moved into the report, so finish is the last call to make on it.
 */
#include "report/class_report.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <tuple>

#include "console/utf8.h"
#include "record/gradebook_score.h"
#include "texts/first_order.h"

namespace korvela {

namespace {

// Takes a copy, since it sorts. 2, 3, 9 give the middle value 3; 2, 3, 5, 9 give (3 + 5) / 2 = 4;
// no values give 0.
double median_of(std::vector<long> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    if (n == 0) return 0;
    return n % 2 ? static_cast<double>(values[n / 2])
                 : (static_cast<double>(values[n / 2 - 1]) + static_cast<double>(values[n / 2])) / 2;
}

double mean_of(const std::vector<long>& values) {
    if (values.empty()) return 0;
    double sum = 0;
    for (const long v : values) sum += static_cast<double>(v);
    return sum / static_cast<double>(values.size());
}

// Sections in code order; a file without a section after every other.
auto sort_key(const ReportRow& row) {
    // false sorts before true, so signed-in rows come first and, among them, those with a section.
    // make_tuple turns each cref into a reference: no string is copied, and the row must outlive
    // the key. The path comes last to settle rows alike in all else.
    return std::make_tuple(!row.signed_in, row.section_code.empty(), std::cref(row.section_code),
                           std::cref(row.login_name), std::cref(row.date), std::cref(row.time), std::cref(row.path));
}

}  // namespace

void ClassReportBuilder::add(std::string path, const StudentScores& s) {
    ReportRow row;
    row.path = std::move(path);
    row.signed_in = s.signed_in;
    row.login_name = s.login_name;
    row.section_code = s.section_code;
    char date[32];
    // Year first, so that comparing the text compares the dates, which the sort and the choice of
    // the best run rely on.
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", s.year, s.month, s.day);
    row.date = date;
    row.time = s.record.time;
    row.score = s.score;
    row.tries = s.tries;
    row.texts_done = s.texts_done();
    Table<int, text_slots> tries;
    // A count too large for an int becomes the largest int instead of wrapping; the row keeps the
    // full count.
    for (int slot = 1; slot <= text_slots; ++slot)
        tries[slot] = static_cast<int>(std::min<long>(s.tries[slot], std::numeric_limits<int>::max()));
    row.gradebook = gradebook_score(tries, fewest_turns_table());
    for (int slot = 1; slot <= text_slots; ++slot) {
        const std::string& title = s.record.titles[slot];
        if (!title.empty()) ++titles_seen_[slot][title];
        // A text done puts its slot in use even where the file gives it no title.
        if (!title.empty() || s.tries[slot] > 0) in_use_[slot] = true;
    }
    rows_.push_back(std::move(row));
}

ClassReport ClassReportBuilder::finish() {
    ClassReport report;
    std::vector<ReportRow>& rows = rows_;
    std::sort(rows.begin(), rows.end(),
              [](const ReportRow& a, const ReportRow& b) { return sort_key(a) < sort_key(b); });

    // Each student's best run: the highest 0-100 figure, then any text done
    // (a run with work that earns less than half a point must not lose to
    // one with none), then the latest by date and time; of two alike, the
    // first in the rows.
    std::map<std::pair<std::string, std::string>, std::vector<ReportRow*>> files_of;
    // files_of points into rows, so rows must not grow or be sorted again while these pointers are
    // in use.
    for (ReportRow& row : rows) {
        if (row.signed_in) files_of[{row.login_name, row.section_code}].push_back(&row);
    }
    const auto rank = [](const ReportRow* row) {
        return std::make_tuple(row->gradebook, row->texts_done > 0, std::cref(row->date), std::cref(row->time));
    };
    for (auto& [student, files] : files_of) {
        ReportRow* best = files.front();
        for (ReportRow* file : files) {
            file->found_twice = files.size() > 1;
            if (rank(file) > rank(best)) best = file;
        }
        best->counted = true;
        report.other_runs += static_cast<int>(files.size()) - 1;
    }
    Table<std::vector<long>, text_slots> tries_of;
    struct Section {
        int students = 0, did_nothing = 0;
        std::vector<long> scores;
        std::vector<long> gradebook;
    };
    std::map<std::string, Section> sections_of;
    for (ReportRow& row : rows) {
        // Counts files, not students, and so stands before the skip: report_students_line takes it
        // from the number of rows to find the files with nobody signed in.
        if (row.signed_in) ++report.signed_in;
        if (!row.counted) continue;
        ++report.students;
        Section& section = sections_of[row.section_code];
        ++section.students;
        // Counted as a student, but the continue keeps the run out of the tries and the scores,
        // and so out of the means.
        if (row.texts_done == 0) {
            ++section.did_nothing;
            ++report.did_nothing;
            continue;
        }
        for (int slot = 1; slot <= text_slots; ++slot) {
            if (row.tries[slot] > 0) tries_of[slot].push_back(row.tries[slot]);
        }
        section.scores.push_back(row.score);
        section.gradebook.push_back(row.gradebook);
    }
    for (int slot = 1; slot <= text_slots; ++slot) {
        if (!in_use_[slot]) continue;
        TextSummary text;
        text.slot = slot;
        // Files from different lessons could title a slot differently: the
        // title most of them give.
        int most = 0;
        for (const auto& [title, count] : titles_seen_[slot]) {
            // Strictly more, so of titles equally common the first met stays; a slot with tries
            // but no title keeps an empty one.
            if (count > most) {
                most = count;
                text.title = title;
            }
        }
        text.students = static_cast<int>(tries_of[slot].size());
        text.fewest = fewest_turns(slot);
        text.mean_tries = mean_of(tries_of[slot]);
        text.median_tries = median_of(tries_of[slot]);
        report.texts.push_back(std::move(text));
    }
    for (auto& [code, section] : sections_of) {
        std::sort(section.scores.begin(), section.scores.end());
        // A section where nobody did anything is listed too, with means of 0 and no scores.
        report.sections.push_back({code, section.students, section.did_nothing, mean_of(section.scores),
                                   mean_of(section.gradebook), section.scores});
    }
    // A file without a section last, as in the rows.
    std::stable_partition(report.sections.begin(), report.sections.end(),
                          [](const SectionSummary& s) { return !s.section.empty(); });
    report.rows = std::move(rows);
    report.refused = std::move(refused_);
    report.skipped = std::move(skipped_);
    return report;
}

namespace {

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

std::string report_headline(const ClassReport& report) {
    const std::size_t read = report.rows.size(), refused = report.refused.size(), skipped = report.skipped.size();
    std::string line = counted(read + refused + skipped, "file", "files");
    // With nothing refused or skipped the line is "0 files", "1 file, read" or "5 files, all
    // read". With 5 read, 1 refused and 1 skipped it is "7 files: 5 read, 1 could not be read, 1
    // skipped, listed below".
    if (refused == 0 && skipped == 0) return line + (read == 0 ? "" : read == 1 ? ", read" : ", all read");
    line += ": " + std::to_string(read) + " read";
    if (refused > 0) line += ", " + std::to_string(refused) + " could not be read";
    if (skipped > 0) line += ", " + std::to_string(skipped) + " skipped";
    return line + ", listed below";
}

std::string report_students_line(const ClassReport& report) {
    std::string line = counted(static_cast<std::size_t>(report.students), "student", "students");
    if (report.did_nothing > 0) line += ", " + std::to_string(report.did_nothing) + " with nothing done (in no mean)";
    // Cannot go below zero, since finish counts signed_in over these same rows.
    const std::size_t nobody = report.rows.size() - static_cast<std::size_t>(report.signed_in);
    if (nobody > 0) line += "; " + counted(nobody, "file", "files") + " with nobody signed in";
    if (report.other_runs > 0)
        line += "; " + counted(static_cast<std::size_t>(report.other_runs), "other run", "other runs") +
                " of a student not counted (each student's best run counts)";
    if (report.class_list && !report.class_list->missing.empty())
        line += "; " + counted(report.class_list->missing.size(), "student", "students") +
                " on the class list with no file";
    return line;
}

std::vector<ReportText> report_source(const ClassReport& report) {
    std::vector<ReportText> parts;
    for (std::size_t i = 0; i < report.read_from.size(); ++i) {
        // Three sources come out as "Read from A, B and C". The flag is true for text taken from
        // the report and false for the fixed wording around it.
        parts.push_back({i == 0 ? "Read from " : i + 1 == report.read_from.size() ? " and " : ", ", false});
        parts.push_back({report.read_from[i], true});
    }
    if (report.earlier_read) parts.push_back({" with the earlier runs kept in earlier/", false});
    if (!report.made.empty()) {
        parts.push_back({parts.empty() ? "Made " : "; made ", false});
        parts.push_back({report.made, true});
    }
    return parts;
}

namespace {

// a to z in capitals, as the score file's name on disk takes them.
std::string capitals(std::string_view text) {
    std::string out(text);
    for (char& ch : out)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return out;
}

}  // namespace

std::pair<std::string, std::string> class_list_key(std::string_view login_name, std::string_view section_code) {
    // Cut by characters, not bytes, so a letter of several bytes stays whole; the section is not
    // cut.
    return {capitals(utf8::first_chars(login_name, kept_login_characters)), capitals(section_code)};
}

void check_class_list(ClassReport& report, std::string file,
                      const std::vector<std::pair<std::string, std::string>>& students) {
    ClassListCheck check;
    check.file = std::move(file);
    check.listed = students.size();
    std::set<std::pair<std::string, std::string>> listed, with_a_file;
    for (const auto& [login, section] : students) listed.insert(class_list_key(login, section));
    for (std::size_t i = 0; i < report.rows.size(); ++i) {
        const ReportRow& row = report.rows[i];
        // Passes over a student's other runs and files with nobody signed in. What is stored below
        // is the row's index, so the rows must keep their order after this.
        if (!row.counted) continue;
        const auto key = class_list_key(row.login_name, row.section_code);
        with_a_file.insert(key);
        if (!listed.count(key)) check.not_listed.push_back(i);
    }
    // Goes through the list, not the set, so that the missing keep the teacher's order and
    // spelling.
    for (const auto& [login, section] : students) {
        if (!with_a_file.count(class_list_key(login, section))) check.missing.emplace_back(login, section);
    }
    report.class_list = std::move(check);
}

std::string report_figure(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string shown_name(const ReportRow& row) {
    // Nobody signed in and signed in with an empty name are different cases, and the report shows
    // them apart.
    if (!row.signed_in) return "(nobody)";
    if (row.login_name.empty()) return "(no name)";
    return row.login_name;
}

}  // namespace korvela
