#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/harness.h"

// Score files as the program writes them, for the tests of what reads them.

namespace korvela::testing {

struct WrittenFile {
    std::string name;  // on disk
    std::string bytes;
};

// The clock the files are written at unless a script sets another.
inline constexpr LocalTime written_at{2026, 12, 24, 9, 5, 7, 0};

// Runs the whole program with the script; the one score file it left.
WrittenFile file_from_program(const std::function<void(Harness&)>& script);

// A lesson as the menu leaves it, with these tries and the teacher's texts
// of these titles in slots 14 onwards, put through the stop flow's total
// and save_scores.
WrittenFile file_from_save_scores(const std::string& login, const std::string& section, const std::map<int, int>& tries,
                                  const std::vector<std::string>& own_titles = {});

}  // namespace korvela::testing
