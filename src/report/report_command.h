#pragma once

#include <cstdio>
#include <string>
#include <vector>

// `korvela report [--csv FILE] [--html FILE] [DIR|FILE]...`: reads every
// score file (!*.QX1, any letter case) in the folders and the files named,
// prints the class report to `out` and one line per refused file to `err`.
// Returns 0, 1 when any file was refused, 2 for a bad command line or an
// output that could not be written.

namespace korvela {

int run_report_command(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// Whether a file name is a score file's: "!" ... ".QX1", any letter case.
bool is_score_file_name(std::string_view name);

}  // namespace korvela
