// The score file reader on any bytes.  A refusal names a line of the file
// (or the whole file) and what was expected.  A file it takes loses nothing:
// written out again from what was read it is the same bytes (less the CRs
// when they were missing), and its score is the sum of its tries.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/utf8.h"
#include "report/score_file_reader.h"

namespace {

std::string written_again(const korvela::StudentScores& s) {
    const korvela::ScoreRecord& r = s.record;
    std::string line_1 = r.file_name;
    const std::size_t name = korvela::utf8::length(r.file_name);
    line_1 += std::string(korvela::score_zone_width - name % korvela::score_zone_width, ' ');
    line_1 += r.date + "    " + r.time + "      " + r.names_list;
    std::string bytes = line_1 + "\r\n" + r.overall_line + "\r\n";
    for (int slot = 1; slot <= korvela::text_slots; ++slot) {
        bytes += r.titles[slot] + std::string(korvela::title_separator) + r.result_lines[slot] + "\r\n";
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const korvela::ScoreFileReading reading = korvela::read_score_file(bytes);
    if (const auto* problem = std::get_if<korvela::ReadProblem>(&reading)) {
        if (problem->line < 0 || problem->line > korvela::score_file_lines + 1) __builtin_trap();
        if (problem->expected.empty() || problem->found.empty()) __builtin_trap();
        return 0;
    }
    const korvela::StudentScores& s = std::get<korvela::StudentScores>(reading);
    std::string again = written_again(s);
    if (!s.warnings.empty()) std::erase(again, '\r');
    if (again != bytes) __builtin_trap();
    long sum = 0;
    for (const long tries : s.tries) {
        if (tries < 0) __builtin_trap();
        sum += tries;
    }
    if (s.signed_in ? s.score != sum : sum != 0 || !s.login_name.empty()) __builtin_trap();
    if (s.signed_in && s.record.names_list != s.login_name + s.section_code) __builtin_trap();
    return 0;
}
