#include "report/report_csv.h"

namespace korvela {

namespace {

// A field quoted when it must be.  A text a student typed that begins like a
// formula is kept as text by a leading apostrophe, so that opening the file
// never runs what a login name says.
std::string field(std::string_view text, bool typed = true) {
    std::string value(text);
    if (typed && !value.empty() && std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos) {
        value.insert(0, "'");
    }
    if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
    std::string quoted = "\"";
    for (const char ch : value) {
        if (ch == '"') quoted += '"';
        quoted += ch;
    }
    return quoted + "\"";
}

}  // namespace

std::string class_report_csv(const ClassReport& report) {
    std::string out = "\xEF\xBB\xBF";
    out += "file,name,section,date,time,score,texts done,in more than one file";
    for (const TextSummary& t : report.texts) {
        out += "," + field(std::to_string(t.slot) + (t.title.empty() ? "" : " " + t.title));
    }
    out += "\r\n";
    for (const ReportRow& row : report.rows) {
        const ReportRow& s = row;
        out += field(row.path) + "," + field(s.login_name) + "," + field(s.section_code) + "," + s.date + "," + s.time +
               "," + (s.signed_in ? std::to_string(s.score) : "") + "," + std::to_string(s.texts_done) + "," +
               (row.found_twice ? "yes" : "");
        for (const TextSummary& t : report.texts) {
            out += ",";
            if (s.tries[t.slot] > 0) out += std::to_string(s.tries[t.slot]);
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace korvela
