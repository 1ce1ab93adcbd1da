// What the web page asks of the program besides the lesson: the class report
// over score files and the check of a teacher's texts file, by the same code
// as `korvela report` and `korvela --texts`.  Plain C functions, exported by
// EMSCRIPTEN_KEEPALIVE; results come back as a list of byte strings
// the page copies out and then frees.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <emscripten/emscripten.h>

#include "report/class_report.h"
#include "report/report_command.h"
#include "report/report_csv.h"
#include "report/report_html.h"
#include "report/report_table.h"
#include "report/score_file_intake.h"
#include "report/score_file_reader.h"
#include "texts/texts_file.h"
#include "texts/texts_limits.h"

namespace {

struct Parts {
    std::vector<std::string> parts;
};

Parts* parts_of(std::vector<std::string> parts) { return new Parts{std::move(parts)}; }

std::string_view bytes_of(const char* bytes, std::size_t have) { return have ? std::string_view(bytes, have) : ""; }

// A file's size as the page knows it: a whole number of bytes in a double.
std::uintmax_t size_of(double size) { return size > 0 ? static_cast<std::uintmax_t>(size) : 0; }

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE std::size_t korvela_parts_count(const Parts* parts) { return parts->parts.size(); }
EMSCRIPTEN_KEEPALIVE const char* korvela_part(const Parts* parts, std::size_t i) { return parts->parts.at(i).data(); }
EMSCRIPTEN_KEEPALIVE std::size_t korvela_part_size(const Parts* parts, std::size_t i) {
    return parts->parts.at(i).size();
}
EMSCRIPTEN_KEEPALIVE void korvela_parts_free(Parts* parts) { delete parts; }

// ---- the class report: new, add each file, finish

EMSCRIPTEN_KEEPALIVE double korvela_largest_score_file() { return static_cast<double>(korvela::largest_score_file); }

EMSCRIPTEN_KEEPALIVE int korvela_is_score_file_name(const char* name) {
    return korvela::is_score_file_name(name) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE korvela::ClassReportBuilder* korvela_report_new() { return new korvela::ClassReportBuilder; }

// The lines to show for the file: its refusal, or its warnings.
EMSCRIPTEN_KEEPALIVE Parts* korvela_report_add(korvela::ClassReportBuilder* builder, const char* name,
                                               const char* bytes, std::size_t have, double size) {
    return parts_of(korvela::take_score_file(*builder, name, bytes_of(bytes, have), size_of(size)));
}

// The report as the terminal table, the CSV and the HTML page; the builder
// is gone afterwards.
EMSCRIPTEN_KEEPALIVE Parts* korvela_report_finish(korvela::ClassReportBuilder* builder) {
    const std::unique_ptr<korvela::ClassReportBuilder> owned(builder);
    const korvela::ClassReport report = owned->finish();
    return parts_of(
        {korvela::class_report_table(report), korvela::class_report_csv(report), korvela::class_report_html(report)});
}

// ---- a teacher's texts file

EMSCRIPTEN_KEEPALIVE double korvela_texts_file_limit() { return static_cast<double>(korvela::texts_file_limit); }

// Its problems, each "FILE:LINE: what is wrong"; none when it is good.
EMSCRIPTEN_KEEPALIVE Parts* korvela_texts_problems(const char* name, const char* bytes, std::size_t have, double size) {
    return parts_of(korvela::read_texts_of_size(name, bytes_of(bytes, have), size_of(size)).problems);
}

// The titles of its texts, in slot order; none when it has problems.
EMSCRIPTEN_KEEPALIVE Parts* korvela_texts_titles(const char* name, const char* bytes, std::size_t have, double size) {
    std::vector<std::string> titles;
    for (const korvela::OwnText& text : korvela::read_texts_of_size(name, bytes_of(bytes, have), size_of(size)).texts) {
        titles.push_back(text.title);
    }
    return parts_of(std::move(titles));
}

}  // extern "C"
