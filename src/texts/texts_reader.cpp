#include "texts/texts_reader.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unordered_map>

#include "console/utf8.h"
#include "texts/texts_limits.h"

namespace korvela {

namespace {

struct Problem {
    long line;
    std::string what;
};

// One line of the file as the checks see it: its number, its text without
// trailing blanks, its length in characters.
struct FileLine {
    long number;
    std::string_view text;
    long length;
};

std::string hex_code(char32_t ch) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(ch));
    return buffer;
}

bool shown(char32_t ch) { return ch >= 32 && ch <= 126; }

// Characters nobody sees: control characters, marks of direction or width,
// a byte order mark, an accent on its own.  Named by their code, never
// written out, so a message cannot do anything to the teacher's terminal.
bool invisible(char32_t ch) {
    return ch < 0x20 || (ch >= 0x7f && ch < 0xa0) || (ch >= 0x300 && ch < 0x370) || (ch >= 0x200b && ch <= 0x200f) ||
           (ch >= 0x2028 && ch <= 0x202e) || (ch >= 0x2060 && ch <= 0x206f) || ch == 0xfeff || ch == 0xad;
}

// The plain letters of the accented ones of Western European languages,
// from U+00C0; "" for those with none.
constexpr std::string_view plain_letters[] = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I",  "I",   // C0..CF
    "D", "N", "O", "O", "O", "O", "O",  "",  "O", "U", "U", "U", "U", "Y", "TH", "ss",  // D0..DF
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",   // E0..EF
    "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "y",   // F0..FF
};

// What the teacher reads about a character the board cannot show, in
// `column`, and what to type in its place.
std::string unshown_character(char32_t ch, long column) {
    const std::string at = " in column " + std::to_string(column);
    if (ch == U'\t') return "a tab" + at + ": the board has no tabs; type blanks instead";
    if (invisible(ch)) return "an invisible character (" + hex_code(ch) + ")" + at + ": delete it";
    const std::string seen = utf8::encode(ch) + at;
    switch (ch) {
        case U'\u2018':
        case U'\u2019':
        case U'\u201A':
        case U'\u201B':
        case U'\u2032': return seen + " is a curly quote: type ' instead";
        case U'\u201C':
        case U'\u201D':
        case U'\u201E':
        case U'\u201F':
        case U'\u2033':
        case U'\u00AB':
        case U'\u00BB': return seen + " is a curly quote: type \" instead";
        case U'\u2010':
        case U'\u2011':
        case U'\u2012':
        case U'\u2013':
        case U'\u2014':
        case U'\u2015':
        case U'\u2212': return seen + " is a long dash: type - instead";
        case U'\u2026': return seen + " is three dots in one: type ... instead";
        case U'\u00A0':
        case U'\u2007':
        case U'\u202F': return "a no-break space" + at + ": type a plain blank instead";
        default: break;
    }
    if (ch >= 0xc0 && ch <= 0xff && !plain_letters[ch - 0xc0].empty())
        return seen + " is an accented letter, which the board cannot show: type " +
               std::string(plain_letters[ch - 0xc0]) + " instead";
    if (ch >= 0x100 && ch <= 0x24f)
        return seen + " is an accented letter, which the board cannot show: type it without the accent";
    return seen + " cannot be shown: the board shows only the letters, digits and signs of an English keyboard";
}

class Reader {
public:
    explicit Reader(std::string_view file_name) : file_name_(file_name) {}

    TextsReading read(std::string_view bytes) {
        constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
        if (bytes.starts_with(byte_order_mark)) bytes.remove_prefix(byte_order_mark.size());
        if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
            report(0, "saved as UTF-16: save it as UTF-8 (in the editor's Save As, choose the encoding UTF-8)");
            return result();
        }

        long number = 0;
        while (!bytes.empty()) {
            const std::size_t end = bytes.find('\n');
            std::string_view line = bytes.substr(0, end);
            bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
            ++number;
            take_line(number, line);
        }
        end_text();
        if (text_count_ == 0) report(0, "holds no text: a text is a title and then its ten lines, in their order");
        return result();
    }

private:
    void take_line(long number, std::string_view line) {
        if (line.ends_with('\r')) line.remove_suffix(1);  // a file saved with CR LF line ends
        const std::size_t last = line.find_last_not_of(" \t");
        line = line.substr(0, last == std::string_view::npos ? 0 : last + 1);
        if (line.empty()) {
            end_text();
            return;
        }
        if (line.front() == '#') return;  // a comment, shown nowhere

        const std::optional<long> length = checked_length(number, line);
        const FileLine file_line{number, line, length.value_or(0)};
        if (current_.empty()) {
            ++text_count_;
            if (text_count_ == own_text_count + 1) {
                report(number, "an eighth text: slots 14 to 20 hold seven texts at most");
            }
            if (length && *length > own_title_width) {
                report(number, "the title is " + std::to_string(*length) + " characters long; at most " +
                                   std::to_string(own_title_width) + " fit in the menu: shorten it");
            }
        } else if (length && *length > own_line_width) {
            report(number, "the line is " + std::to_string(*length) + " characters long; at most " +
                               std::to_string(own_line_width) + " fit on the board: shorten it");
        }
        current_.push_back(file_line);
    }

    // The line's length in characters, or nothing when it holds bytes that
    // are not UTF-8.  Characters the screen cannot show are reported here.
    std::optional<long> checked_length(long number, std::string_view line) {
        long column = 0;
        long unshown = 0;
        std::string first_unshown;
        for (std::size_t pos = 0; pos < line.size();) {
            ++column;
            const std::optional<char32_t> ch = utf8::next_strict(line, pos);
            if (!ch) {
                const auto byte = static_cast<unsigned>(static_cast<unsigned char>(line[pos]));
                char code[8];
                std::snprintf(code, sizeof code, "0x%02X", byte);
                // In the encodings editors use besides UTF-8 such a byte is
                // most often an accented letter.
                const std::string guess =
                    byte >= 0xc0 ? ", perhaps " + utf8::encode(static_cast<char32_t>(byte)) + " in another encoding"
                                 : "";
                report(number, "column " + std::to_string(column) + " holds a byte (" + code + guess +
                                   ") that is not UTF-8: save the file as UTF-8 (in the editor's Save As, choose "
                                   "the encoding UTF-8)");
                return std::nullopt;
            }
            if (shown(*ch)) continue;
            if (unshown++ == 0) first_unshown = unshown_character(*ch, column);
        }
        if (unshown > 0) {
            std::string what = first_unshown;
            if (unshown > 1)
                what += " (and " + std::to_string(unshown - 1) + " more " +
                        (unshown == 2 ? "character" : "characters") + " in this line that the board cannot show)";
            report(number, what);
        }
        return column;
    }

    // A blank line or the end of the file closes the text being read.
    void end_text() {
        if (current_.empty()) return;
        const long lines = static_cast<long>(current_.size()) - 1;
        const std::string has = "the text has " + std::to_string(lines) + (lines == 1 ? " line" : " lines") +
                                " after its title; it needs exactly 10";
        if (lines < lines_per_text) {
            report(current_.front().number, has);
        } else if (lines > lines_per_text) {
            report(current_[lines_per_text + 1].number, has + " (a blank line ends a text)");
        }
        // Trailing blanks are gone already, so lines that differ only in
        // them, which the board would pad alike, meet here as equal.
        std::unordered_map<std::string_view, long> first_seen;
        for (std::size_t i = 1; i < current_.size(); ++i) {
            const auto [earlier, first] = first_seen.emplace(current_[i].text, current_[i].number);
            if (!first) {
                report(current_[i].number, "the same line as line " + std::to_string(earlier->second) +
                                               "; the lines of a text must all differ");
            }
        }
        if (lines == lines_per_text) keep(current_);
        current_.clear();
    }

    void keep(const std::vector<FileLine>& text) {
        OwnText own;
        own.title = std::string(text.front().text);
        for (int line = 1; line <= lines_per_text; ++line) {
            const FileLine& from = text[static_cast<std::size_t>(line)];
            own.lines[line] = std::string(from.text) +
                              std::string(static_cast<std::size_t>(std::max(own_line_width - from.length, 0L)), ' ');
        }
        texts_.push_back(std::move(own));
    }

    void report(long line, std::string what) { problems_.push_back({line, std::move(what)}); }

    TextsReading result() {
        TextsReading reading;
        if (problems_.empty()) {
            reading.texts = std::move(texts_);
            return reading;
        }
        std::stable_sort(problems_.begin(), problems_.end(),
                         [](const Problem& a, const Problem& b) { return a.line < b.line; });
        for (const Problem& problem : problems_) {
            // Line 0 is the whole file: its name alone.
            reading.problems.push_back(std::string(file_name_) +
                                       (problem.line > 0 ? ":" + std::to_string(problem.line) : "") + ": " +
                                       problem.what);
        }
        return reading;
    }

    std::string_view file_name_;
    std::vector<FileLine> current_;  // the title and the lines read so far
    int text_count_ = 0;
    std::vector<OwnText> texts_;
    std::vector<Problem> problems_;
};

}  // namespace

TextsReading read_texts(std::string_view file_name, std::string_view bytes) { return Reader(file_name).read(bytes); }

}  // namespace korvela
