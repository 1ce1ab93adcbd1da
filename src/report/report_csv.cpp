#include "report/report_csv.h"

namespace korvela {

namespace {

// What a spreadsheet reads as the start of a formula.
bool starts_formula(char ch) { return std::string_view("=+-@\t\r").find(ch) != std::string_view::npos; }

// A field quoted when it must be (RFC 4180).  Text that could begin a
// formula gets an apostrophe in front, so opening the file never runs what a
// login name says: at the field's start, and after every "," or ";" inside
// it, since a spreadsheet that splits on the other separator starts a cell
// there (quoting does not stop that).
std::string field(std::string_view text) {
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool cell_start = i == 0 || text[i - 1] == ',' || text[i - 1] == ';';
        if (cell_start && (starts_formula(text[i]) || (i > 0 && text[i] == '"'))) value += '\'';
        value += text[i];
    }
    if (value.find_first_of(",;\"\r\n") == std::string::npos) return value;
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
    out += "file,id,name,section,date,time,score,score 0-100,texts done,counted,in more than one file";
    for (const TextSummary& t : report.texts) {
        out += "," + field(std::to_string(t.slot) + (t.title.empty() ? "" : " " + t.title));
    }
    out += "\r\n";
    for (const ReportRow& row : report.rows) {
        const ReportRow& s = row;
        const std::string id = s.signed_in ? field(s.login_name) : "";
        out += field(row.path) + "," + id + "," + field(s.login_name) + "," + field(s.section_code) + "," + s.date +
               "," + s.time + "," + (s.signed_in ? std::to_string(s.score) : "") + "," +
               (s.signed_in ? std::to_string(s.gradebook) : "") + "," + std::to_string(s.texts_done) + "," +
               (!s.signed_in ? ""
                : s.counted  ? "yes"
                             : "no (an earlier file)") +
               "," + (row.found_twice ? "yes" : "");
        for (const TextSummary& t : report.texts) {
            out += ",";
            if (s.tries[t.slot] > 0) out += std::to_string(s.tries[t.slot]);
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace korvela
