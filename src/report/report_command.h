#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "console/score_file_format.h"

// `korvela report [--csv FILE] [--html FILE] [DIR|FILE]...`: reads every
// score file (!*.QX1, any letter case) in the folders and the files named,
// prints the class report to `out` and one line per refused file to `err`.
// Returns 0, 1 when any file was refused, 2 for a bad command line or an
// output that could not be written.  The CSV and the page go to their files
// through `write_file`, which puts a file in place whole or not at all.

namespace korvela {

// Writes the bytes as the file at `path`: 0, or the errno of the failure.
using FileWriter = int (*)(const std::string& path, std::string_view bytes);

int run_report_command(const std::vector<std::string>& args, FileWriter write_file, std::FILE* out, std::FILE* err);

}  // namespace korvela
