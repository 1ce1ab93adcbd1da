#include "report/score_file_reader.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>

#include "console/number_text.h"
#include "console/utf8.h"

namespace korvela {

namespace {

// Counted in characters, not bytes, so the cut falls between UTF-8 sequences.
constexpr std::size_t shown_length = 40;

// A found text as a message shows it: quoted, cut, control bytes visible.
std::string shown(std::string_view text) {
    // Without quotes, so a message can tell a missing text from the quoted word 'nothing'.
    if (text.empty()) return "nothing";
    std::string out = "'";
    std::size_t characters = 0;
    for (std::size_t pos = 0; pos < text.size() && characters < shown_length; ++characters) {
        const std::size_t start = pos;
        utf8::next(text, pos);
        const auto byte = static_cast<unsigned char>(text[start]);
        // A lone control byte or one from 0x7F up goes out as an escape: a tab becomes \x09.
        // split_lines quotes text that check_text has not seen yet, so broken UTF-8 can arrive
        // here.
        if (pos - start == 1 && (byte < 0x20 || byte >= 0x7f)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out.append(text.substr(start, pos - start));
        }
        // Can only hold on the last round: a text of 41 characters gives 40 and the dots, one of
        // exactly 40 gives no dots.
        if (characters + 1 == shown_length && pos < text.size()) out += "...";
    }
    return out + "'";
}

std::string byte_name(unsigned char byte) {
    char text[32];
    std::snprintf(text, sizeof text, "the byte 0x%02X", byte);
    return text;
}

// Text the lesson could have written: UTF-8, no control bytes but tab.
std::optional<ReadProblem> check_text(std::string_view line, int line_number) {
    // Counts characters while pos counts bytes, so a two-byte letter moves the column by one.
    std::size_t column = 1;
    for (std::size_t pos = 0; pos < line.size(); ++column) {
        const std::size_t start = pos;
        utf8::next(line, pos);
        const auto byte = static_cast<unsigned char>(line[start]);
        // A byte from 0x80 up that utf8::next steps over alone belongs to no valid sequence.
        if (byte >= 0x80 && pos - start == 1) {
            return ReadProblem{line_number, column, "UTF-8 text", byte_name(byte),
                               byte_name(byte) +
                                   " is not UTF-8, which the lesson always writes: the file was changed "
                                   "after the lesson saved it (perhaps in an editor)"};
        }
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f) {
            return ReadProblem{line_number, column, "text", byte_name(byte),
                               byte_name(byte) +
                                   " is a control character, which no score file holds: the file is "
                                   "damaged, or no score file"};
        }
    }
    return std::nullopt;
}

struct Lines {
    // Views into the caller's bytes, without the line ends; the bytes must outlive them.
    std::vector<std::string_view> lines;
    bool line_feeds_only = false;
};

// Gives exactly score_file_lines lines or a problem, so read_score_file can index them without a
// further check.
std::variant<Lines, ReadProblem> split_lines(std::string_view bytes) {
    if (bytes.size() > largest_score_file) return too_large(bytes.size());
    if (bytes.empty()) {
        return ReadProblem{1, 0, "line 1 of a score file", "an empty file",
                           "the file is empty: its save was cut short (a full disk, a machine switched off) or it "
                           "was made by hand"};
    }
    Lines result;
    std::optional<bool> with_cr;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const int number = static_cast<int>(result.lines.size()) + 1;
        const std::size_t end = bytes.find('\n', pos);
        // Tested before the missing line end, so stray text after the last line is reported as
        // surplus and not as a line cut short.
        if (number > score_file_lines) {
            return ReadProblem{number, 0, "the end of the file after line " + std::to_string(score_file_lines),
                               "more: " + shown(bytes.substr(pos, end == std::string_view::npos ? end : end - pos))};
        }
        // Even the last line needs its line feed. Without this return, end + 1 would wrap from
        // npos to 0 and the loop would start over.
        if (end == std::string_view::npos) {
            return ReadProblem{number, 0, "a line end", "the end of the file after " + shown(bytes.substr(pos)),
                               "the file ends in the middle of this line, after " + shown(bytes.substr(pos)) +
                                   ": it was cut short, perhaps in a copy"};
        }
        std::string_view line = bytes.substr(pos, end - pos);
        const bool cr = !line.empty() && line.back() == '\r';
        if (!with_cr) with_cr = cr;
        if (cr != *with_cr) {
            return ReadProblem{number, 0,
                               *with_cr ? "CR LF at the end, as line 1 has" : "a line feed alone, as line 1 has",
                               cr ? "CR LF" : "a line feed alone",
                               std::string("this line ends in ") + (cr ? "CR LF" : "a line feed alone") +
                                   " but line 1 in " + (cr ? "a line feed alone" : "CR LF") +
                                   ": the file was changed after the lesson saved it (perhaps in an editor)"};
        }
        // The CR goes before check_text runs, which would refuse it as a control character. A CR
        // elsewhere in the line is still refused.
        if (cr) line.remove_suffix(1);
        if (auto problem = check_text(line, number)) return *problem;
        result.lines.push_back(line);
        pos = end + 1;
    }
    if (result.lines.size() < static_cast<std::size_t>(score_file_lines)) {
        return ReadProblem{static_cast<int>(result.lines.size()) + 1, 0, std::to_string(score_file_lines) + " lines",
                           "the end of the file after line " + std::to_string(result.lines.size()),
                           "the file ends after line " + std::to_string(result.lines.size()) + " of the " +
                               std::to_string(score_file_lines) +
                               " lines of a score file: it was cut short, perhaps in a copy"};
    }
    // with_cr is set by now: the bytes were not empty, so the loop took in at least one line.
    result.line_feeds_only = !*with_cr;
    return result;
}

// A number as format_number writes a count: a blank, then digits with no
// leading zero.  Nothing when the text is not exactly that.
std::optional<long> count_text(std::string_view text) {
    // Eleven characters are the blank and ten digits, enough for an INT_MAX of 2147483647.
    if (text.size() < 2 || text.size() > 11 || text[0] != ' ') return std::nullopt;
    long value = 0;
    for (const char ch : text.substr(1)) {
        if (ch < '0' || ch > '9') return std::nullopt;
        value = value * 10 + (ch - '0');
    }
    // Writing the value back catches leading zeros: " 007" reads as 7, which format_number writes
    // as " 7".
    if (format_number(static_cast<double>(value)) != text) return std::nullopt;
    return value;
}

// True for an empty text as well, so the length has to be tested apart from this.
bool all_digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// Expects digits only, which date_form and time_form have checked by then. At most four are read,
// so an int holds the value.
int number_at(std::string_view text, std::size_t pos, std::size_t length) {
    int value = 0;
    for (const char ch : text.substr(pos, length)) value = value * 10 + (ch - '0');
    return value;
}

// month must be 1 to 12, as it indexes the table. February 1900 has 28 days, since 1900 divides by
// 100 but not by 400; February 2000 has 29.
int days_in(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Byte offset of each character of a line, and of its end.
std::vector<std::size_t> character_offsets(std::string_view line) {
    // For "é!" the offsets are 0, 2 and 3: one entry more than there are characters, so the end of
    // the line can be looked up like any character. An empty line gives just 0.
    std::vector<std::size_t> offsets;
    for (std::size_t pos = 0; pos < line.size();) {
        offsets.push_back(pos);
        utf8::next(line, pos);
    }
    offsets.push_back(line.size());
    return offsets;
}

// Line 1 with the file name taken to end at character name_end: blanks to
// the next print zone, the date, blanks, the time, blanks, the names list.
std::optional<ReadProblem> read_header(std::string_view line, const std::vector<std::size_t>& offsets,
                                       std::size_t name_end, StudentScores& out) {
    const std::string_view name = line.substr(0, offsets[name_end]);
    if (!name.starts_with(score_file_prefix)) {
        return ReadProblem{1, 1, "the file name, which begins with \"!\"", shown(name)};
    }
    // A name that exactly fills one zone gives 1 + 1 zones, not 1, so at least one blank has to
    // follow the name.
    const std::size_t zone = (name_end / score_zone_width + 1) * score_zone_width;
    const std::string_view rest = line.substr(offsets[name_end]);
    // Every field from here on is ASCII, so a byte is a column until a
    // field fails.
    struct Field {
        std::size_t width;
        const char* expected;
        bool (*fits)(std::string_view);
    };
    const auto blanks = [](std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; };
    const auto date_form = [](std::string_view t) {
        return t[2] == '-' && t[5] == '-' && all_digits(t.substr(0, 2)) && all_digits(t.substr(3, 2)) &&
               all_digits(t.substr(6, 4));
    };
    const auto time_form = [](std::string_view t) {
        return t[2] == ':' && t[5] == ':' && all_digits(t.substr(0, 2)) && all_digits(t.substr(3, 2)) &&
               all_digits(t.substr(6, 2));
    };
    const std::string zone_blanks = "blanks after the file name up to column " + std::to_string(zone);
    constexpr std::size_t after_date = score_zone_width - score_date_length;
    constexpr std::size_t after_time = score_zone_width - score_time_length;
    const std::string date_blanks = std::to_string(after_date) + " blanks after the date";
    const std::string time_blanks = std::to_string(after_time) + " blanks after the time";
    const Field fields[] = {
        {zone - name_end, zone_blanks.c_str(), blanks},
        {score_date_length, "the date, month-day-year as 03-21-1997", date_form},
        {after_date, date_blanks.c_str(), blanks},
        {score_time_length, "the time, hours:minutes:seconds as 10:15:00", time_form},
        {after_time, time_blanks.c_str(), blanks},
    };
    std::size_t at = 0;
    std::string_view values[5];
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const Field& field = fields[i];
        const std::string_view value = rest.substr(std::min(at, rest.size()), field.width);
        // The width test goes first, because date_form and time_form index fixed positions in the
        // text. A line that ends inside a field comes up short here.
        if (value.size() < field.width || !field.fits(value)) {
            ReadProblem problem{1, name_end + at + 1, field.expected,
                                value.size() < field.width && blanks(value) ? "the end of the line" : shown(value)};
            // Where blanks were due, other text points to shifted columns, so the plain words name
            // the columns expected for the date and the time.
            if (field.fits == blanks) {
                problem.plain = "the columns of line 1 have moved (the date begins in column " +
                                std::to_string(zone + 1) + ", the time in column " +
                                std::to_string(zone + score_zone_width + 1) +
                                "): the file was changed after the lesson saved it (perhaps in an editor)";
            }
            return problem;
        }
        values[i] = value;
        at += field.width;
    }
    const std::string_view date = values[1];
    const std::string_view time = values[3];
    const int month = number_at(date, 0, 2), day = number_at(date, 3, 2), year = number_at(date, 6, 4);
    // The month is tested before days_in indexes its table with it. 02-29-1997 passes date_form
    // but is refused here, as that February has 28 days.
    if (month < 1 || month > 12 || year < 1 || day < 1 || day > days_in(year, month)) {
        return ReadProblem{1, zone + 1, "a date that exists (month-day-year)", shown(date)};
    }
    if (number_at(time, 0, 2) > 23 || number_at(time, 3, 2) > 59 || number_at(time, 6, 2) > 59) {
        return ReadProblem{1, zone + score_zone_width + 1, "a time of day (hours:minutes:seconds)", shown(time)};
    }
    // out is written only once every check has passed, so a failed attempt leaves nothing behind
    // when read_line_1 tries the next place.
    out.record.file_name = std::string(name);
    out.record.date = std::string(date);
    out.record.time = std::string(time);
    out.record.names_list = std::string(rest.substr(at));
    out.year = year;
    out.month = month;
    out.day = day;
    return std::nullopt;
}

std::optional<ReadProblem> read_line_1(std::string_view line, StudentScores& out, std::size_t& names_column) {
    const std::vector<std::size_t> offsets = character_offsets(line);
    const std::size_t characters = offsets.size() - 1;
    // The name ends in ".QX1" and a blank; a login name may hold ".QX1" too,
    // so each place it ends is tried in turn.
    std::optional<ReadProblem> first;
    // end counts characters, since read_header places the print zones by characters; offsets turns
    // it into a byte position.
    for (std::size_t end = 1; end <= characters; ++end) {
        // The min stops the subtraction from wrapping below zero near the start of the line.
        const std::size_t start = offsets[end] - std::min(offsets[end], score_file_extension.size());
        if (line.substr(start, offsets[end] - start) != score_file_extension) continue;
        if (end < characters && line[offsets[end]] != ' ') continue;
        auto problem = read_header(line, offsets, end, out);
        if (!problem) {
            // The names list runs to the end of the line, so its column is counted back from
            // there: a list of 7 characters in a line of 40 begins in column 34.
            names_column = characters - utf8::length(out.record.names_list) + 1;
            return std::nullopt;
        }
        // The earliest place's problem is the one kept: a later ".QX1" may stand in the names
        // list, where a complaint about the columns would mislead.
        if (!first) first = problem;
    }
    if (first) return first;
    return ReadProblem{
        1, 1, "the file name: \"!\", the section's last letter, the login name's first five letters and \".QX1\"",
        shown(line.substr(0, offsets[std::min(characters, score_zone_width)]))};
}

std::optional<ReadProblem> read_line_2(std::string_view line, StudentScores& out, std::string_view& score_text) {
    out.record.overall_line = std::string(line);
    // Accepted for now with signed_in false. read_student and the sum of the tries then check that
    // the other lines name no student and hold no tries.
    if (line.empty()) return std::nullopt;
    if (line.substr(0, overall_start.size()) != overall_start) {
        return ReadProblem{2, 1, "\"OVERALL SCORES FOR \", the login name, \": \" and the score", shown(line)};
    }
    // Searched from the end, as a login name may hold the separator itself.
    const std::size_t separator = line.rfind(score_separator);
    // A separator before the end of the opening words would make the login name's length, worked
    // out below, wrap below zero.
    if (separator == std::string_view::npos || separator < overall_start.size()) {
        return ReadProblem{2, utf8::length(line) + 1, "\": \" and the score after the login name",
                           "the end of the line"};
    }
    score_text = line.substr(separator + score_separator.size());
    const std::size_t column = utf8::length(line.substr(0, separator)) + score_separator.size() + 1;
    const auto score = count_text(score_text);
    if (!score) return ReadProblem{2, column, "the score: a blank and its digits", shown(score_text)};
    out.signed_in = true;
    out.score = *score;
    out.login_name = std::string(line.substr(overall_start.size(), separator - overall_start.size()));
    return std::nullopt;
}

std::optional<ReadProblem> read_student(StudentScores& out, std::size_t names_column) {
    const std::string_view names = out.record.names_list;
    const std::string_view name = out.record.file_name;
    if (!out.signed_in) {
        if (!names.empty()) {
            return ReadProblem{2, 0, "the overall line of the student named in line 1", "an empty line"};
        }
        if (name != score_file_name(Student{}))
            return ReadProblem{1, 1, "the file name !.QX1, as nobody signed in", shown(name)};
        return std::nullopt;
    }
    if (names.substr(0, out.login_name.size()) != out.login_name) {
        return ReadProblem{1, names_column, "the login name of line 2 (" + shown(out.login_name) + ") and the section",
                           shown(names)};
    }
    out.section_code = std::string(names.substr(out.login_name.size()));
    // A classmate's file goes by another name on disk, but line 1 keeps the
    // name as built.
    if (name != score_file_name(Student{out.login_name, out.section_code, 0})) {
        return ReadProblem{1, 1,
                           "the file name " + score_file_name(Student{out.login_name, out.section_code, 0}) +
                               ", made from the login name and section",
                           shown(name)};
    }
    return std::nullopt;
}

std::optional<ReadProblem> read_slot(std::string_view line, int slot, StudentScores& out) {
    const int number = slot + 2;
    // A line with a result ends in a digit, so a separator at the end means a title alone. The
    // slot's tries and result line keep their initial values.
    if (line.size() >= title_separator.size() && line.substr(line.size() - title_separator.size()) == title_separator) {
        out.record.titles[slot] = std::string(line.substr(0, line.size() - title_separator.size()));
        return std::nullopt;  // the menu had not been drawn
    }
    // The wording before the count is taken from result_line itself, as the result for 0 tries
    // with the number cut off its end, so a change of wording there is followed here.
    const std::string zero = result_line(slot, 0);
    const std::string start = std::string(title_separator) + zero.substr(0, zero.size() - format_number(0).size());
    // Taken from the right, as a title may contain the same words.
    const std::size_t at = line.rfind(start);
    if (at == std::string_view::npos) {
        return ReadProblem{number, 0,
                           "the title, then \"" + start + "\" and the tries of text " + std::to_string(slot) +
                               ", or the title and \" - \" alone",
                           shown(line)};
    }
    const std::string_view tries_text = line.substr(at + start.size());
    const auto tries = count_text(tries_text);
    // The tries must fit an int, as resume_from_score_file stores them as one.
    if (!tries || *tries > INT_MAX) {
        return ReadProblem{number, utf8::length(line.substr(0, at + start.size())) + 1,
                           "the tries of text " + std::to_string(slot) + ": a blank and its digits", shown(tries_text)};
    }
    out.record.titles[slot] = std::string(line.substr(0, at));
    out.record.result_lines[slot] = std::string(line.substr(at + title_separator.size()));
    out.tries[slot] = *tries;
    return std::nullopt;
}

}  // namespace

int StudentScores::texts_done() const {
    return static_cast<int>(std::count_if(tries.begin(), tries.end(), [](long t) { return t > 0; }));
}

std::string ReadProblem::message() const {
    std::string where;
    if (line > 0) where = "line " + std::to_string(line);
    if (line > 0 && column > 0) where += ", column " + std::to_string(column);
    return (where.empty() ? "" : where + ": ") + (plain.empty() ? "expected " + expected + ", found " + found : plain);
}

// Needs the size alone, so take_score_file can refuse a file without having all its bytes.
ReadProblem too_large(std::uintmax_t size) {
    return ReadProblem{0, 0, "a score file of at most " + std::to_string(largest_score_file) + " bytes",
                       std::to_string(size) + " bytes",
                       "the file has " + std::to_string(size) + " bytes, far more than any score file (at most " +
                           std::to_string(largest_score_file) + "): it is no score file"};
}

ScoreFileReading read_score_file(std::string_view bytes) {
    auto split = split_lines(bytes);
    if (auto* problem = std::get_if<ReadProblem>(&split)) return *problem;
    const Lines& lines = std::get<Lines>(split);

    StudentScores out;
    std::size_t names_column = 0;
    std::string_view score_text;
    // The order matters: read_student compares what the first two calls stored, and takes
    // names_column from the first for its message.
    if (auto problem = read_line_1(lines.lines[0], out, names_column)) return *problem;
    if (auto problem = read_line_2(lines.lines[1], out, score_text)) return *problem;
    if (auto problem = read_student(out, names_column)) return *problem;
    long sum = 0;
    for (int slot = 1; slot <= text_slots; ++slot) {
        if (auto problem = read_slot(lines.lines[static_cast<std::size_t>(slot + 1)], slot, out)) return *problem;
        sum += out.tries[slot];
    }
    // read_slot accepts no negative count, so a sum of 0 means that every slot holds 0 tries.
    if (!out.signed_in && sum > 0) {
        return ReadProblem{2, 0, "the overall line, as lines 3 to 22 hold tries", "an empty line"};
    }
    // Compared as text, in the form the line has: tries of 3, 2 and 5 must stand there as " 10".
    // score_text is filled only when someone signed in, hence the first condition.
    if (out.signed_in && format_number(static_cast<double>(sum)) != score_text) {
        return ReadProblem{
            2, utf8::length(lines.lines[1]) - score_text.size() + 1,
            "the score" + format_number(static_cast<double>(sum)) + ", the sum of the tries in lines 3 to 22",
            shown(score_text)};
    }
    // Such a file still counts as read; the warning travels with the scores for the caller to
    // show.
    if (lines.line_feeds_only) {
        out.warnings.push_back("its lines end in a line feed alone, not CR LF (the CRs were lost in a copy)");
    }
    return out;
}

}  // namespace korvela
