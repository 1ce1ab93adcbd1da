#include "report/score_file_intake.h"

#include <variant>

#include "record/score_file_format.h"
#include "report/score_file_reader.h"

namespace korvela {

namespace {

// Whether the first line begins as the lesson writes one: with the file's
// own name ("!BANNA.QX1").  Of anything else nothing is quoted back: it may
// be any file at all.
bool begins_as_score_file(std::string_view bytes) {
    const std::string_view line = bytes.substr(0, bytes.find_first_of(" \r\n"));
    return is_score_file_name(line);
}

}  // namespace

std::vector<std::string> take_score_file(ClassReportBuilder& builder, const std::string& shown, std::string_view bytes,
                                         std::uintmax_t size) {
    ScoreFileReading reading = size > largest_score_file ? too_large(size) : read_score_file(bytes);
    if (size <= largest_score_file && !bytes.empty() && std::holds_alternative<ReadProblem>(reading) &&
        !begins_as_score_file(bytes)) {
        reading =
            ReadProblem{0, 0, "", "", "not a score file: a score file begins with its own name, such as !BANNA.QX1"};
    }
    if (const auto* problem = std::get_if<ReadProblem>(&reading)) {
        FileNote note{shown, problem->message()};
        std::string line = note.line();
        builder.refuse(std::move(note));
        return {line};
    }
    const StudentScores& scores = std::get<StudentScores>(reading);
    std::vector<std::string> lines;
    for (const std::string& warning : scores.warnings) lines.push_back(shown + ": warning: " + warning);
    builder.add(shown, scores);
    return lines;
}

}  // namespace korvela
