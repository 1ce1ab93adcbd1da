#include "report/class_report.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

namespace korvela {

namespace {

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
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", s.year, s.month, s.day);
    row.date = date;
    row.time = s.record.time;
    row.score = s.score;
    row.tries = s.tries;
    row.texts_done = s.texts_done();
    for (int slot = 1; slot <= text_slots; ++slot) {
        const std::string& title = s.record.titles[slot];
        if (!title.empty()) ++titles_seen_[slot][title];
        if (!title.empty() || s.tries[slot] > 0) in_use_[slot] = true;
    }
    rows_.push_back(std::move(row));
}

ClassReport ClassReportBuilder::finish() {
    ClassReport report;
    std::vector<ReportRow>& rows = rows_;
    std::sort(rows.begin(), rows.end(),
              [](const ReportRow& a, const ReportRow& b) { return sort_key(a) < sort_key(b); });

    std::map<std::pair<std::string, std::string>, int> files_of;
    for (const ReportRow& row : rows) {
        if (row.signed_in) ++files_of[{row.login_name, row.section_code}];
    }
    Table<std::vector<long>, text_slots> tries_of;
    std::map<std::string, std::vector<long>> scores_of;
    for (ReportRow& row : rows) {
        for (int slot = 1; slot <= text_slots; ++slot) {
            if (row.tries[slot] > 0) tries_of[slot].push_back(row.tries[slot]);
        }
        if (!row.signed_in) continue;
        ++report.signed_in;
        row.found_twice = files_of[{row.login_name, row.section_code}] > 1;
        scores_of[row.section_code].push_back(row.score);
    }
    for (int slot = 1; slot <= text_slots; ++slot) {
        if (!in_use_[slot]) continue;
        TextSummary text;
        text.slot = slot;
        // Files from different lessons could title a slot differently: the
        // title most of them give.
        int most = 0;
        for (const auto& [title, count] : titles_seen_[slot]) {
            if (count > most) {
                most = count;
                text.title = title;
            }
        }
        text.students = static_cast<int>(tries_of[slot].size());
        text.mean_tries = mean_of(tries_of[slot]);
        text.median_tries = median_of(tries_of[slot]);
        report.texts.push_back(std::move(text));
    }
    for (auto& [section, scores] : scores_of) {
        std::sort(scores.begin(), scores.end());
        report.sections.push_back({section, static_cast<int>(scores.size()), mean_of(scores), scores});
    }
    // A file without a section last, as in the rows.
    std::stable_partition(report.sections.begin(), report.sections.end(),
                          [](const SectionSummary& s) { return !s.section.empty(); });
    report.rows = std::move(rows);
    report.refused = std::move(refused_);
    return report;
}

std::string report_figure(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string shown_name(const ReportRow& row) {
    if (!row.signed_in) return "(nobody)";
    if (row.login_name.empty()) return "(no name)";
    return row.login_name;
}

}  // namespace korvela
