#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/record_store.h"
#include "record/score_record.h"

// Whose file stands under a score file's name, and what an earlier run's
// file is called once it is kept: one rule for every store.

namespace korvela {

// The n-th name (n from 2) to try when `name` is taken: "-n" before its
// extension, so !BANNA.QX1 gives !BANNA-2.QX1, !BANNA-3.QX1, ...
std::string numbered_name(std::string_view name, int n);

// The date and the time in a score file's first line, run together
// ("03-21-2026 10:15:00"); empty when the line is too short to hold them.
std::string date_and_time_of(std::string_view first_line);

// The name an earlier run's file is kept under: its own name with the date
// (year first, so that the names sort by it) and the time it was saved, in
// characters every disk takes: !BANNA.2026-03-21.10-15-00.QX1 (undated in
// place of the two when its line 1 holds none).
std::string earlier_file_name(std::string_view disk_name, std::string_view first_line);

// The folder, beside the score files, that keeps earlier runs' files.
inline constexpr const char* earlier_folder = "earlier";

// The judge of a save of `record`: free, hers from this run (the date and
// time of one of `saved_at`, or of the record itself), hers from an
// earlier run, or someone else's (or no score file), which is never
// replaced.  It keeps references to both.
NameJudge name_judge(const ScoreRecord& record, const std::vector<std::string>& saved_at);

}  // namespace korvela
