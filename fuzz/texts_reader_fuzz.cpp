// The texts reader on any bytes: either every problem is a FILE:LINE
// message that a terminal shows as it is and nothing is taken, or what is taken fits the screen exactly and
// loads into slots 14 on, each text starting with no line in its place.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/utf8.h"
#include "lesson/lesson.h"
#include "texts/catalogue.h"
#include "texts/first_order.h"
#include "texts/texts_limits.h"
#include "texts/texts_reader.h"

namespace {

bool shown_only(std::string_view text) {
    for (const char ch : text) {
        if (ch < 32 || ch > 126) return false;
    }
    return true;
}

// A message may show the character it is about, but never a control
// character, and it is always whole UTF-8.
bool readable(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto ch = korvela::utf8::next_strict(text, at);
        if (!ch || *ch < 32 || (*ch >= 127 && *ch < 160)) return false;
    }
    return true;
}

bool is_problem(const std::string& message) {
    constexpr std::string_view name = "f.txt:";
    if (!message.starts_with(name)) return false;
    std::size_t at = name.size();
    const std::size_t digits = at;
    while (at < message.size() && message[at] >= '0' && message[at] <= '9') ++at;
    // FILE:LINE: what, or FILE: what for the file as a whole.
    if (at == digits) return message.compare(at, 1, " ") == 0 && message.size() > at + 1;
    return message.compare(at, 2, ": ") == 0 && message.size() > at + 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvela;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TextsReading reading = read_texts("f.txt", bytes);

    if (!reading.problems.empty()) {
        if (!reading.texts.empty()) __builtin_trap();
        for (const std::string& problem : reading.problems) {
            if (!is_problem(problem) || !readable(problem)) __builtin_trap();
        }
        return 0;
    }
    if (reading.texts.empty() || reading.texts.size() > std::size_t{own_text_count}) __builtin_trap();
    for (const OwnText& text : reading.texts) {
        const std::string& title = text.title;
        if (title.empty() || title.size() > std::size_t{own_title_width} || !shown_only(title)) __builtin_trap();
        if (title.front() == '#' || title.back() == ' ') __builtin_trap();
        for (int a = 1; a <= lines_per_text; ++a) {
            const std::string& line = text.lines[a];
            if (line.size() != std::size_t{own_line_width} || !shown_only(line)) __builtin_trap();
            if (line.front() == '#' || line.find_first_not_of(' ') == std::string::npos) __builtin_trap();
            for (int b = 1; b < a; ++b) {
                if (text.lines[b] == line) __builtin_trap();
            }
        }
    }

    Lesson lesson;
    lesson.kept.own_texts = reading.texts;
    load_catalogue(lesson);
    for (int slot = 14; slot < 14 + static_cast<int>(reading.texts.size()); ++slot) {
        if (lesson.catalogue.title_table[slot] != reading.texts[std::size_t(slot - 14)].title) __builtin_trap();
        start_text(lesson, slot);
        for (int p = 1; p <= lines_per_text; ++p) {
            if (lesson.board.work_lines[p] == lesson.board.correct_lines[p]) __builtin_trap();
        }
    }
    return 0;
}
