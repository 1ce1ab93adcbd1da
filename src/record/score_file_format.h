#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The score file's format, in one place for everyone who writes or reads
// one: the encoder (record/score_record.h), the stores' name judge and the
// report that reads it back (and, through the page's exports, the page).
//
// 22 lines, each ended by CR LF, nothing after the last:
//   1      the file name as built, the date, the time (each of those three
//          followed by blanks up to the next print zone of 14), then the
//          names list: each student's login name and section run together
//   2      the overall line: "OVERALL SCORES FOR " name ": " score, or
//          empty when nobody signed in
//   3..22  per text slot: its title, " - ", its result line
//
// The name as built: "!", the section code's last character, the login
// name's first five characters, ".QX1" (!BANNA.QX1 for ANNA of OPB, !.QX1
// for nobody).  On disk a to z change case and the characters that disks
// refuse become "_" (score_file_disk_name).

namespace korvela {

inline constexpr int score_file_lines = 22;
inline constexpr std::string_view score_line_end = "\r\n";
inline constexpr std::size_t score_zone_width = 14;
inline constexpr std::size_t names_list_column = 3 * score_zone_width + 1;  // 43, counted from 1
// Line 1's date (MM-DD-YYYY) starts the second zone, its time (HH:MM:SS)
// the third.
inline constexpr std::size_t score_date_length = 10;
inline constexpr std::size_t score_time_length = 8;

inline constexpr std::string_view score_file_prefix = "!";
inline constexpr std::string_view score_file_extension = ".QX1";

inline constexpr std::string_view overall_start = "OVERALL SCORES FOR ";
inline constexpr std::string_view score_separator = ": ";
inline constexpr std::string_view title_separator = " - ";

// The score file's name on disk: only a to z change case, and a character
// that a file name on some disk cannot hold (a login name may hold one)
// becomes "_": "/" and NUL, control characters and ? : * < > | " \, which
// USB sticks (FAT, exFAT) and Windows' shares refuse.  The name inside the
// file stays as typed.
std::string score_file_disk_name(std::string_view name);

// Whether a file name is a score file's: "!" ... ".QX1", any letter case.
bool is_score_file_name(std::string_view name);

}  // namespace korvela
