#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lesson/lesson.h"
#include "lesson/table.h"
#include "record/score_record.h"

// Reads a score file back, for the teacher's class report.  The lesson itself
// never does: this sits apart and only looks at bytes.  It accepts exactly
// what the score file's writer produces, plus a file whose CRs were dropped
// in a copy (with a warning), and names the first thing that is not so.

namespace korvela {

// Larger than any file the lesson writes (22 lines, a login name of at most
// 255 typed characters twice, titles of a line each).
inline constexpr std::size_t largest_score_file = 64 * 1024;

struct StudentScores {
    ScoreRecord record;        // the file's fields as written
    bool signed_in = false;    // false: the stop key came before anyone signed in (line 2 empty)
    std::string login_name;    // as typed; not cut when the stop key came during sign-in
    std::string section_code;  // what follows the login name in line 1; may be empty or not a code
    int year = 0, month = 0, day = 0;
    long score = 0;
    Table<long, text_slots> tries;  // 0: not done
    std::vector<std::string> warnings;

    int texts_done() const;
};

// Where a file stops being a score file.  line and column count from 1;
// column 0 means the whole line, line 0 the whole file.
struct ReadProblem {
    int line = 0;
    std::size_t column = 0;
    std::string expected;
    std::string found;
    std::string plain = {};  // when set, the whole message in plain words: what is wrong and how it came

    // "line 5, column 3: expected ..., found ...", or the plain words.
    std::string message() const;
};

using ScoreFileReading = std::variant<StudentScores, ReadProblem>;

ScoreFileReading read_score_file(std::string_view bytes);

// The problem with a file larger than any score file, for a caller that
// reads no further than that.
ReadProblem too_large(std::uintmax_t size);

}  // namespace korvela
