#include "record/name_judge.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <random>

#include "console/utf8.h"
#include "record/score_file_format.h"

namespace korvela {

std::string numbered_name(std::string_view name, int n) {
    const std::size_t dot = name.rfind('.');
    const std::size_t cut = dot == std::string_view::npos ? name.size() : dot;
    return std::string(name.substr(0, cut)) + "-" + std::to_string(n) + std::string(name.substr(cut));
}

std::string date_and_time_of(std::string_view first_line) {
    // The first zone is measured in characters, not bytes: with one two-byte letter in the name,
    // its 14 characters take 15 bytes. From there the date is at byte 0 and the time at byte 14,
    // so fewer than 22 bytes cannot hold both.
    const std::size_t date_start = utf8::first_chars(first_line, score_zone_width).size();
    const std::string_view rest = first_line.substr(date_start);
    constexpr std::size_t time_start = score_zone_width;  // the next zone
    if (rest.size() < time_start + score_time_length) return {};
    return std::string(rest.substr(0, score_date_length)) + " " +
           std::string(rest.substr(time_start, score_time_length));
}

std::string earlier_file_name(std::string_view disk_name, std::string_view first_line) {
    const std::string date_and_time = date_and_time_of(first_line);
    std::string stem(disk_name.substr(0, disk_name.size() - std::min(disk_name.size(), score_file_extension.size())));
    std::string when = "undated";
    // Only a date and a time of digits make a part of the name: line 1 is
    // anyone's to write, and a "/" or a ".." there must not become a path.
    const auto shaped = [&](std::string_view pattern) {
        return date_and_time.size() == pattern.size() &&
               std::equal(pattern.begin(), pattern.end(), date_and_time.begin(),
                          [](char p, char c) { return p == '9' ? c >= '0' && c <= '9' : p == c; });
    };
    if (shaped("99-99-9999 99:99:99")) {
        // 03-21-2026 10:15:00 gives 2026, 03-21 and 10:15:00, joined as 2026-03-21.10:15:00 before
        // the colons are replaced.
        when = date_and_time.substr(6, 4) + "-" + date_and_time.substr(0, 5) + "." + date_and_time.substr(11);
        std::replace(when.begin(), when.end(), ':', '-');
    }
    return stem + "." + when + std::string(score_file_extension);
}

unsigned unpredictable_number() {
    try {
        return std::random_device("/dev/urandom")();
    } catch (const std::exception&) {}
    try {
        return std::random_device()();
    } catch (const std::exception&) {}
    return static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
}

std::string unguessable_name(std::string_view name) {
    // Letters and digits that every disk takes and no reader mistakes.
    static constexpr char letters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string part;
    // The -1 leaves out the array's closing NUL, so the index runs over 32 characters, 0 to 31.
    for (int i = 0; i < 8; ++i) part += letters[unpredictable_number() % (sizeof letters - 1)];
    const std::size_t dot = name.rfind('.');
    const std::size_t cut = dot == std::string_view::npos ? name.size() : dot;
    return std::string(name.substr(0, cut)) + "-" + part + std::string(name.substr(cut));
}

NameJudge name_judge(const ScoreRecord& record) {
    return [&record](std::string_view name, const std::optional<std::string>& first_line) -> Standing {
        if (!first_line) return {Standing::Kind::free, {}};
        if (!is_header_of(*first_line, record.names_list)) return {Standing::Kind::someone_elses, {}};
        // Not this run's (the store knows its own), yet of this second.
        if (date_and_time_of(*first_line) == record.date + " " + record.time)
            return {Standing::Kind::her_other_lesson, {}};
        // A line too short for a date compares unequal above and so lands here, to be kept as
        // undated.
        return {Standing::Kind::earlier_run, earlier_file_name(name, *first_line)};
    };
}

}  // namespace korvela
