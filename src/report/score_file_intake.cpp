#include "report/score_file_intake.h"

#include <variant>

#include "report/score_file_reader.h"

namespace korvela {

std::vector<std::string> take_score_file(ClassReportBuilder& builder, const std::string& shown, std::string_view bytes,
                                         std::uintmax_t size) {
    const ScoreFileReading reading = size > largest_score_file ? too_large(size) : read_score_file(bytes);
    if (const auto* problem = std::get_if<ReadProblem>(&reading)) {
        std::string line = shown + ": " + problem->message();
        builder.refuse(line);
        return {line};
    }
    const StudentScores& scores = std::get<StudentScores>(reading);
    std::vector<std::string> lines;
    for (const std::string& warning : scores.warnings) lines.push_back(shown + ": warning: " + warning);
    builder.add(shown, scores);
    return lines;
}

}  // namespace korvela
