#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// The folder, beside the score files, where lessons before this one kept
// earlier runs' files (the class report still reads it); a lesson now keeps
// them beside the score files, each its student's own.
inline constexpr const char* earlier_folder = "earlier";

// A random number for the names: from the system's own source, read
// through the one name both C++ libraries take for it (the GNU library's
// default asks the processor, which on a busy or virtual machine may keep a
// save spinning for milliseconds); where that cannot be read, from the
// library's default source, or the clock.
unsigned unpredictable_number();

// A name of `name`'s that no classmate can have taken ahead of time, for a
// save that found every numbered name taken: "-" and random letters before
// its extension (!BANNA-Q7K2M9XD.QX1).
std::string unguessable_name(std::string_view name);

// The judge of a save of `record`: free, hers (her login and section in
// line 1: an earlier run's, kept, then replaced; or, with the record's own
// date and time, another program's of hers, left as it is), or someone
// else's (or no score file), which is never replaced.  Which file is this
// run's own is the store's to know (what it placed there), never told by
// line 1.  It keeps a reference to the record.
NameJudge name_judge(const ScoreRecord& record);

}  // namespace korvela
