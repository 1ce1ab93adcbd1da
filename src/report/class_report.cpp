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
    const StudentScores& s = row.scores;
    return std::make_tuple(!s.signed_in, s.section_code.empty(), std::cref(s.section_code), std::cref(s.login_name),
                           s.year, s.month, s.day, std::cref(s.record.time), std::cref(row.path));
}

}  // namespace

ClassReport build_class_report(std::vector<ReportRow> rows) {
    ClassReport report;
    std::sort(rows.begin(), rows.end(),
              [](const ReportRow& a, const ReportRow& b) { return sort_key(a) < sort_key(b); });

    std::map<std::pair<std::string, std::string>, int> files_of;
    for (const ReportRow& row : rows) {
        if (row.scores.signed_in) ++files_of[{row.scores.login_name, row.scores.section_code}];
    }
    Table<std::map<std::string, int>, text_slots> titles_seen;
    Table<std::vector<long>, text_slots> tries_of;
    Table<bool, text_slots> in_use;
    std::map<std::string, std::vector<long>> scores_of;
    for (ReportRow& row : rows) {
        const StudentScores& s = row.scores;
        for (int slot = 1; slot <= text_slots; ++slot) {
            if (!s.record.titles[slot].empty()) ++titles_seen[slot][s.record.titles[slot]];
            if (!s.record.titles[slot].empty() || s.tries[slot] > 0) in_use[slot] = true;
            if (s.tries[slot] > 0) tries_of[slot].push_back(s.tries[slot]);
        }
        if (!s.signed_in) continue;
        ++report.signed_in;
        row.found_twice = files_of[{s.login_name, s.section_code}] > 1;
        scores_of[s.section_code].push_back(s.score);
    }
    for (int slot = 1; slot <= text_slots; ++slot) {
        if (!in_use[slot]) continue;
        TextSummary text;
        text.slot = slot;
        // Files from different lessons could title a slot differently: the
        // title most of them give.
        int most = 0;
        for (const auto& [title, count] : titles_seen[slot]) {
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
    return report;
}

std::string report_figure(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string shown_name(const StudentScores& s) {
    if (!s.signed_in) return "(nobody)";
    if (s.login_name.empty()) return "(no name)";
    return s.login_name;
}

std::string report_date(const StudentScores& s) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", s.year, s.month, s.day);
    return text;
}

}  // namespace korvela
