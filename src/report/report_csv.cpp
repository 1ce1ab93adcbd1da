#include "report/report_csv.h"

#include <string_view>

#include "console/utf8.h"

namespace korvela {

namespace {

// What a spreadsheet may trim from the front of a cell: blanks, tabs and the
// other spaces of Unicode, line ends.
bool trimmed_away(char32_t ch) {
    return ch == ' ' || (ch >= '\t' && ch <= '\r') || ch == 0x85 || ch == 0xa0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200b) || ch == 0x2028 || ch == 0x2029 || ch == 0x202f || ch == 0x205f ||
           ch == 0x3000 || ch == 0xfeff;
}

// What a spreadsheet reads as the start of a formula, also in full width.
bool starts_formula(char32_t ch) {
    return std::u32string_view(U"=+-@\uFF1D\uFF0B\uFF0D\uFF20").find(ch) != std::u32string_view::npos;
}

// Where a spreadsheet may start a cell inside a field: after either
// separator, a tab (some split on it) or a line end.
bool cell_break(char32_t ch) { return ch == ',' || ch == ';' || ch == '\t' || ch == '\r' || ch == '\n'; }

// Where the cell that starts at `start` reads as a formula once whatever a
// spreadsheet trims is gone: the formula's first character, or npos.
std::size_t formula_at(std::string_view text, std::size_t start) {
    for (std::size_t pos = start; pos < text.size();) {
        const std::size_t at = pos;
        const char32_t ch = utf8::next(text, pos);
        if (trimmed_away(ch)) continue;
        // A quote there, but for the field's own first, opens a quoted cell
        // once split on the other separator or trimmed.
        return starts_formula(ch) || (ch == '"' && at > 0) ? at : std::string_view::npos;
    }
    return std::string_view::npos;
}

// A field quoted when it must be (RFC 4180).  Text that could begin a
// formula gets an apostrophe in front, so opening the file never runs what a
// login name says: wherever a cell may start (the field's start, after "," or
// ";" inside it, since a spreadsheet that splits on the other separator
// starts a cell there and quoting does not stop that), also when blanks or
// tabs come first, which a spreadsheet may trim.  The apostrophe goes at the
// cell's start, so no trimming takes it away.
std::string field(std::string_view text) {
    std::string value;
    std::size_t guarded = std::string_view::npos;  // the formula an apostrophe stands before
    for (std::size_t pos = 0; pos <= text.size();) {
        const std::size_t start = pos;
        if ((start == 0 || cell_break(static_cast<unsigned char>(text[start - 1]))) &&
            (guarded == std::string_view::npos || start > guarded)) {
            guarded = formula_at(text, start);
            if (guarded != std::string_view::npos) value += '\'';
        }
        if (pos == text.size()) break;
        utf8::next(text, pos);
        value.append(text.substr(start, pos - start));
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
                             : "no (also ran)") +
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
