/*
 * Turns the bytes of a typed or exported list into pairs of login name and section, or into the
 * list of what is wrong with it. A line has its text checked, its ends trimmed and its fields cut,
 * and its pair is then compared with those before it. A bad line does not stop the reading, so one
 * pass reports later ones too, but a single problem is enough for no list to be returned. Pairs
 * are compared by class_list_key, the same key check_class_list uses to match students to score
 * files.
 */
#include "report/class_list.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

#include "console/utf8.h"
#include "report/class_report.h"

namespace korvela {

namespace {

// Problems past this number are only counted: 23 bad lines give 20 messages and a last one saying
// 3 more bad lines.
constexpr std::size_t most_problems_shown = 20;

std::string_view trimmed(std::string_view text, bool tabs) {
    const auto is_blank = [tabs](char ch) { return ch == ' ' || (tabs && ch == '\t'); };
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// What is wrong with the text of a line a person or a spreadsheet wrote:
// no UTF-8, or a control character; nothing when it is fine.
std::optional<std::string> text_problem(std::string_view line) {
    // The loop has no step of its own: next_strict moves pos past the character it reads, and
    // start keeps its first byte for the message.
    for (std::size_t pos = 0; pos < line.size();) {
        const std::size_t start = pos;
        const std::optional<char32_t> ch = utf8::next_strict(line, pos);
        char byte[48];
        std::snprintf(byte, sizeof byte, "the byte 0x%02X", static_cast<unsigned char>(line[start]));
        if (!ch) return std::string(byte) + " is not UTF-8: save the list as UTF-8 text";
        if ((*ch < 0x20 && *ch != '\t') || *ch == 0x7f)
            return std::string(byte) + " is a control character, which no class list holds";
    }
    return std::nullopt;
}

// The line cut into its fields; the problem when it cannot be.
std::variant<std::vector<std::string>, std::string> fields_of(std::string_view line) {
    // Which separator the line uses: the one of these outside quotes.
    std::string kinds;
    bool quoted = false;
    for (const char ch : line) {
        // A doubled quote flips the flag twice and so leaves it as it was; an odd number of quotes
        // leaves it set at the end, which is the unclosed case.
        if (ch == '"') quoted = !quoted;
        if (!quoted && (ch == ',' || ch == ';' || ch == '\t') && kinds.find(ch) == std::string::npos) kinds += ch;
    }
    if (quoted) return std::string("a double quote is not closed");
    if (kinds.size() > 1) {
        const auto name = [](char ch) { return ch == '\t' ? std::string("a tab") : "'" + std::string(1, ch) + "'"; };
        return "both " + name(kinds[0]) + " and " + name(kinds[1]) +
               " separate fields: use one of them, or put a login name that holds one in double quotes";
    }
    // Blanks are not among the kinds, so ANNA, OPB is cut at the comma alone and the blank is
    // trimmed off later.
    const char separator = kinds.empty() ? ' ' : kinds[0];
    std::vector<std::string_view> raw;
    std::size_t start = 0;
    quoted = false;
    // Runs one step past the last character so that the last field is pushed too: ANNA,OPB is cut
    // at 4 and again at 8.
    for (std::size_t i = 0; i <= line.size(); ++i) {
        const bool end = i == line.size();
        if (!end && line[i] == '"') quoted = !quoted;
        if (!end && (quoted || line[i] != separator)) continue;
        raw.push_back(line.substr(start, i - start));
        start = i + 1;
    }
    if (separator == ' ') {  // a run of blanks is one separator
        // For blanks alone: with a comma an empty field must stay, so that ,OPB is reported as
        // lacking its login name.
        std::erase_if(raw, [](std::string_view field) { return trimmed(field, true).empty(); });
    }
    std::vector<std::string> fields;
    for (const std::string_view field : raw) {
        const std::string_view text = trimmed(field, true);
        if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
            fields.emplace_back(text);
            continue;
        }
        std::string value;
        const std::string_view inside = text.substr(1, text.size() - 2);
        // A""B between the outer quotes becomes A"B: the first quote of a pair is skipped and the
        // second kept.
        for (std::size_t i = 0; i < inside.size(); ++i) {
            if (inside[i] == '"' && (i + 1 == inside.size() || inside[i + 1] != '"'))
                return std::string("a double quote inside a quoted field is written twice (\"\")");
            if (inside[i] == '"') ++i;
            value += inside[i];
        }
        fields.push_back(value);
    }
    return fields;
}

}  // namespace

ClassListReading read_class_list(const std::string& shown, std::string_view bytes) {
    ClassList list;
    list.file = shown;
    std::vector<std::string> problems;
    std::size_t more_problems = 0;
    const auto problem = [&](int line, const std::string& what) {
        if (problems.size() < most_problems_shown)
            problems.push_back(shown + ":" + std::to_string(line) + ": " + what);
        else
            ++more_problems;
    };
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    std::map<std::pair<std::string, std::string>, int> line_of;
    bool first = true;
    int number = 0;
    for (std::size_t pos = 0; pos < bytes.size();) {
        ++number;
        const std::size_t end = std::min(bytes.find('\n', pos), bytes.size());
        std::string_view line = bytes.substr(pos, end - pos);
        pos = end + 1;
        // Must come before text_problem, which would refuse the CR as a control character.
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (const auto wrong = text_problem(line)) {
            problem(number, *wrong);
            first = false;
            continue;
        }
        line = trimmed(line, true);
        if (line.empty()) continue;
        const auto cut = fields_of(line);
        if (const auto* wrong = std::get_if<std::string>(&cut)) {
            problem(number, *wrong);
            first = false;
            continue;
        }
        const std::vector<std::string>& fields = std::get<std::vector<std::string>>(cut);
        // Blank lines leave first set, so a header may follow them; a refused line clears it. The
        // key is used here just for its capitals.
        const bool header = first && fields.size() >= 2 && class_list_key("", fields[1]).second.starts_with("SECTION");
        first = false;
        if (header) continue;
        if (fields.size() != 2) {
            problem(number, (fields.size() < 2 ? "only one field, " : std::to_string(fields.size()) + " fields, ") +
                                "where a login name and a section are needed, such as ANNA OPB or ANNA,OPB");
            continue;
        }
        if (fields[0].empty() || fields[1].empty()) {
            problem(number, std::string(fields[0].empty() ? "the login name" : "the section") +
                                " is empty: a login name and a section are needed, such as ANNA OPB or ANNA,OPB");
            continue;
        }
        // emplace leaves an existing entry alone, so at->second is the line where the student
        // first stood.
        const auto [at, added] = line_of.emplace(class_list_key(fields[0], fields[1]), number);
        if (!added) {
            problem(number, fields[0] + " " + fields[1] + " is on line " + std::to_string(at->second) +
                                " already (the lesson keeps the first " + std::to_string(kept_login_characters) +
                                " characters of a login name, in any letter case)");
            continue;
        }
        // Kept as typed, not as the shortened key in capitals, so that later messages can show the
        // teacher's own spelling.
        list.students.emplace_back(fields[0], fields[1]);
    }
    // Added only when nothing else is wrong, as for an empty file or one that holds just a header.
    if (problems.empty() && list.students.empty()) problems.push_back(shown + ": no student in the list");
    if (more_problems > 0)
        problems.push_back(shown + ": " + std::to_string(more_problems) + " more bad line" +
                           (more_problems == 1 ? "" : "s"));
    if (!problems.empty()) return problems;
    return list;
}

}  // namespace korvela
