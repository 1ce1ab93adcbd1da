#pragma once

#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/score_file_format.h"

// `korvela report [--csv FILE] [--html FILE] [--class FILE] [DIR|FILE]...`:
// reads every score file (!*.QX1, any letter case) in the folders (and
// their earlier/) and the files named,
// prints the class report to `out` and one line per refused file to `err`.
// Returns 0, 1 when any file was refused, 2 for a bad command line or an
// output that could not be written.

namespace korvela {

struct LessonFolder {
    std::string folder;
    std::string rule;  // which rule chose it, for the teacher
};

// Where a lesson started the same way would keep its score files: given
// --scores-dir and --scores-in-documents, the rest (the environment, the
// settings) is the caller's.  Without these the report reads the current
// folder and points nowhere else.
struct ReportPlaces {
    std::function<LessonFolder(const std::optional<std::string>& scores_dir, bool in_documents)> lesson_folder;
    std::string documents_scores;      // the desktop's folder for score files, when known
    std::function<std::time_t()> now;  // when the report is made; the system's clock when not set
};

// Writes the bytes as the file at `path`: 0, or the errno of the failure.
using FileWriter = std::function<int(const std::string& path, std::string_view bytes)>;

// The CSV and the page go to their files through `write_file`, which puts a
// file in place whole or not at all.
int run_report_command(const std::vector<std::string>& args, const FileWriter& write_file, std::FILE* out,
                       std::FILE* err, const ReportPlaces& places = {});

// A file name as GNU tools show one that holds control characters or bytes
// that are no UTF-8: in single quotes with those as $'\ooo'; any other name
// as it is.
std::string quoted_file_name(std::string_view name);

}  // namespace korvela
