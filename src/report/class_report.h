#pragma once

#include <map>
#include <string>
#include <vector>

#include "lesson/lesson.h"
#include "lesson/table.h"
#include "report/score_file_reader.h"

// A class's score files taken together: one row per file, sorted by section
// and name, and what the teacher wants from them all: per text how many did
// it and how many tries it took, per section the mean score.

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
    bool found_twice = false;  // the same login name and section is in another file too
};

struct TextSummary {
    int slot = 0;
    std::string title;
    int students = 0;  // who did it
    double mean_tries = 0;
    double median_tries = 0;
};

struct SectionSummary {
    std::string section;  // as in the files; may be empty
    int students = 0;
    double mean_score = 0;
    std::vector<long> scores;  // sorted, for the spread
};

struct ClassReport {
    std::vector<ReportRow> rows;     // sorted by section, then name
    std::vector<TextSummary> texts;  // the slots in use, in slot order
    std::vector<SectionSummary> sections;
    int signed_in = 0;                 // rows with a student; the rest are files of nobody
    std::vector<std::string> refused;  // "path: why", for each file that did not read
};

// Takes the files one at a time, in any order.  Files of nobody signed in
// become rows but count in no summary.
class ClassReportBuilder {
public:
    void add(std::string path, const StudentScores& scores);
    // A file that did not read: "path: why".
    void refuse(std::string line) { refused_.push_back(std::move(line)); }
    ClassReport finish();

private:
    std::vector<ReportRow> rows_;
    Table<std::map<std::string, int>, text_slots> titles_seen_;
    Table<bool, text_slots> in_use_;
    std::vector<std::string> refused_;
};

// A mean or a median as the report prints it: "4.5", "12.0".
std::string report_figure(double value);

// The name to show: the login name, or what stands for it when there is none.
std::string shown_name(const ReportRow& row);

}  // namespace korvela
