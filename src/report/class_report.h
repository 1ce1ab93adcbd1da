#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lesson/lesson.h"
#include "lesson/table.h"
#include "report/score_file_reader.h"

// A class's score files taken together: one row per file, sorted by section
// and name, and what the teacher wants from them all: per text how many did
// it and how many tries it took against the fewest possible, per section the
// mean score.  Each student (login name and section) counts once, from the
// latest file by the date and time in it; a student with no text done is
// listed but counts in no mean.

namespace korvela {

// What the report keeps of one file: a class's worth of these stays small.
struct ReportRow {
    std::string path;  // as found, for messages and the CSV
    bool signed_in = false;
    std::string login_name;
    std::string section_code;
    std::string date;  // 2026-12-24
    std::string time;  // 09:05:07
    long score = 0;
    Table<long, text_slots> tries;
    int texts_done = 0;
    int gradebook = 0;         // 0..100, higher is better
    bool found_twice = false;  // the same login name and section is in another file too
    bool counted = false;      // a student's best run; her other runs and files of nobody are not
};

// A file the report names without reading it, and why.
struct FileNote {
    std::string name;  // as shown: quoted when it holds control characters
    std::string why;

    std::string line() const { return name + ": " + why; }
};

// A class list held against the files: who on it has no file, who has a
// file but is not on it (by her best run's row).
struct ClassListCheck {
    std::string file;  // as shown
    std::size_t listed = 0;
    std::vector<std::pair<std::string, std::string>> missing;  // login name and section, as on the list
    std::vector<std::size_t> not_listed;                       // best runs' places in ClassReport::rows
};

struct TextSummary {
    int slot = 0;
    std::string title;
    int students = 0;  // who did it
    int fewest = 0;    // the fewest turns its first order needs
    double mean_tries = 0;
    double median_tries = 0;
};

struct SectionSummary {
    std::string section;    // as in the files; may be empty
    int students = 0;       // each once
    int did_nothing = 0;    // of them, with no text done: in no mean
    double mean_score = 0;  // of those who did something
    double mean_gradebook = 0;
    std::vector<long> scores;  // of those who did something, sorted, for the spread
};

struct ClassReport {
    std::vector<ReportRow> rows;     // sorted by section, then name
    std::vector<TextSummary> texts;  // the slots in use, in slot order
    std::vector<SectionSummary> sections;
    int signed_in = 0;                   // rows with a student; the rest are files of nobody
    int students = 0;                    // each login name and section once
    int did_nothing = 0;                 // students with no text done
    int other_runs = 0;                  // files of a student that are not her best run
    std::vector<FileNote> refused;       // each file that did not read
    std::vector<FileNote> skipped;       // each entry of a folder left unread
    std::vector<std::string> read_from;  // the folders and files named, as shown; may be empty
    bool earlier_read = false;           // and the earlier/ folder in one of them
    std::string made;                    // when the report was made, "2027-01-03 04:32"; may be empty
    std::optional<ClassListCheck> class_list;
};

// As many characters of a login name as sign-in keeps.
inline constexpr std::size_t kept_login_characters = 8;

// Which student a row is to a class list: the login name as the lesson keeps
// it (its first 8 characters) and the section, a to z in capitals.
std::pair<std::string, std::string> class_list_key(std::string_view login_name, std::string_view section_code);

// Holds the list against the report's students.
void check_class_list(ClassReport& report, std::string file,
                      const std::vector<std::pair<std::string, std::string>>& students);

// "17 files: 11 read, 6 could not be read, listed below"
std::string report_headline(const ClassReport& report);
// "9 students, 2 with nothing done (in no mean); 1 file with nobody signed in"
std::string report_students_line(const ClassReport& report);
// Text of the report in parts, so that a file name is never broken.
struct ReportText {
    std::string text;
    bool whole = false;  // kept on one line: a file name, a date and time
};
// "Read from /home/t/class with the earlier runs kept in earlier/; made
// 2027-01-03 04:32", or nothing when neither is known.
std::vector<ReportText> report_source(const ClassReport& report);

// Takes the files one at a time, in any order.  Files of nobody signed in
// become rows but count in no summary.
class ClassReportBuilder {
public:
    void add(std::string path, const StudentScores& scores);
    // A file that did not read.
    void refuse(FileNote note) { refused_.push_back(std::move(note)); }
    // A folder's entry left unread, such as a link.
    void skip(FileNote note) { skipped_.push_back(std::move(note)); }
    ClassReport finish();

private:
    std::vector<ReportRow> rows_;
    Table<std::map<std::string, int>, text_slots> titles_seen_;
    Table<bool, text_slots> in_use_;
    std::vector<FileNote> refused_;
    std::vector<FileNote> skipped_;
};

// A mean or a median as the report prints it: "4.5", "12.0".
std::string report_figure(double value);

// The name to show: the login name, or what stands for it when there is none.
std::string shown_name(const ReportRow& row);

}  // namespace korvela
