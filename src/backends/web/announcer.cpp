#include "backends/web/announcer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/utf8.h"

namespace korvela {

namespace {

// The board: work line p on row p + 2, the mode's label on row 18.
constexpr int first_work_row = 3;
constexpr int work_lines = 10;
constexpr int mode_row = 18;

bool is_work_row(int row) { return row >= first_work_row && row < first_work_row + work_lines; }

std::string trimmed(const std::string& text) {
    const std::size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

// The mode the label on row 18 shows; empty when none does (a message stands there).
std::string mode_of(const std::string& label_row) {
    if (label_row.find("CHOOSE A LINE") != std::string::npos) return "choosing";
    if (label_row.find("MOVE THE LINE") != std::string::npos) return "moving";
    return {};
}

std::size_t utf8_length(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The menu of texts: its title on row 1, slot N on row N + 1 as "N . TITLE"
// with the text's tries at the end, the prompt on row 21 after them.
constexpr int menu_prompt_row = 21;

bool at_menu(const std::array<std::string, grid_rows>& rows) { return trimmed(rows[0]) == "MENU OF TEXTS"; }

// A menu row as an item, "text 2, LESSON TWO, done in 6 turns"; empty for a
// slot with no text, and for a row that is not a slot.
std::string menu_item(const std::string& row) {
    const std::string text = trimmed(row);
    const std::size_t dot = text.find(" . ");
    const std::size_t tries_at = text.find_last_of(' ');
    if (dot == std::string::npos || dot == 0 || tries_at == std::string::npos || tries_at < dot + 2) return {};
    const std::string number = text.substr(0, dot), tries = text.substr(tries_at + 1);
    const auto digits = [](const std::string& word) {
        return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(number) || !digits(tries)) return {};
    std::string title = text.substr(dot + 3, tries_at - dot - 3);
    title.erase(title.find_last_not_of(' ') + 1);
    if (title.empty()) return {};
    const std::string state = tries == "0"   ? "not done yet"
                              : tries == "1" ? "done in 1 turn"
                                             : "done in " + tries + " turns";
    return "text " + number + ", " + title + ", " + state;
}

// The menu's prompt without the entry typed after it (its key echo says
// that) and without the tries of the slot it stands over.
std::string menu_prompt(const std::string& row) {
    const std::string text = trimmed(row);
    const std::size_t mark = text.find('?');
    if (mark == std::string::npos) return text;
    std::string prompt = text.substr(0, mark);
    prompt.erase(prompt.find_last_not_of(' ') + 1);
    return prompt;
}

// A row of the screen as it is said: at the menu its slots as items.
std::string said_row(const std::array<std::string, grid_rows>& rows, int row) {
    const std::string& text = rows[static_cast<std::size_t>(row - 1)];
    if (!at_menu(rows) || row == 1) return text;
    if (row == menu_prompt_row) return menu_prompt(text);
    return row < menu_prompt_row ? menu_item(text) : text;
}

}  // namespace

std::string row_text(const Screen& screen, int row) {
    std::string text;
    for (int column = 1; column <= grid_columns; ++column) text += utf8::encode(screen.character(row, column));
    // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
    // is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::vector<std::string> Announcer::update(const Screen& screen) {
    std::array<std::string, grid_rows> rows;
    std::vector<int> changed;
    for (int row = 1; row <= grid_rows; ++row) {
        rows[static_cast<std::size_t>(row - 1)] = row_text(screen, row);
        if (rows[static_cast<std::size_t>(row - 1)] != rows_[static_cast<std::size_t>(row - 1)]) changed.push_back(row);
    }
    // A screen that scrolled up (a line printed at the bottom): only the
    // rows that came in at the bottom are new.
    for (int by = 1; by <= 3 && changed.size() > static_cast<std::size_t>(by); ++by) {
        bool scrolled = true;
        for (int row = 1; row + by <= grid_rows && scrolled; ++row) {
            scrolled = rows[static_cast<std::size_t>(row - 1)] == rows_[static_cast<std::size_t>(row + by - 1)];
        }
        if (!scrolled) continue;
        changed.erase(std::remove_if(changed.begin(), changed.end(), [&](int row) { return row <= grid_rows - by; }),
                      changed.end());
        break;
    }
    const auto text_of = [&](int row) -> const std::string& { return rows[static_cast<std::size_t>(row - 1)]; };
    const auto old_text_of = [&](int row) -> const std::string& { return rows_[static_cast<std::size_t>(row - 1)]; };

    const std::optional<int> focus = screen.focus_row();
    const bool focus_moved = focus && focus != focus_row_;
    // A line carried one place: only the two rows it swapped changed, and
    // the focus went with it.  Say the carried line, not both rows.
    const bool carried = focus_moved && focus_row_ && (*focus - *focus_row_ == 1 || *focus_row_ - *focus == 1) &&
                         changed.size() == 2 && changed.front() == std::min(*focus, *focus_row_) &&
                         changed.back() == std::max(*focus, *focus_row_);

    const std::string mode = mode_of(text_of(mode_row));
    const bool at_board = focus && is_work_row(*focus) && !mode.empty();
    const std::string place = at_board ? mode + ", line " + std::to_string(*focus - first_work_row + 1) + " of " +
                                             std::to_string(work_lines) + ": " + trimmed(text_of(*focus))
                                       : std::string();

    std::vector<std::string> lines;
    bool place_said = false, only_the_place = false;
    if (carried && is_work_row(*focus)) {
        lines.push_back("carrying " + trimmed(text_of(*focus)) + ", now line " +
                        std::to_string(*focus - first_work_row + 1));
    } else if (carried) {
        lines.push_back(text_of(*focus));
    } else {
        const bool mode_changed = mode != mode_of(old_text_of(mode_row));
        const bool focus_row_changed = focus && std::find(changed.begin(), changed.end(), *focus) != changed.end();
        // At the board a key that only moved the bar or changed the mode is
        // heard as the new mode, if it changed, and the place, together.
        only_the_place = at_board && std::all_of(changed.begin(), changed.end(),
                                                 [&](int row) { return row == *focus || row == mode_row; });
        bool focus_said = false;
        const bool menu = at_menu(rows), menu_before = at_menu(rows_);
        for (const int row : changed) {
            if (only_the_place && row != mode_row) continue;
            if (menu) {
                // The menu as items, read once; an entry typed at its
                // prompt is the key echo's to say.
                const std::string item = said_row(rows, row);
                if (!item.empty() && !(menu_before && row == menu_prompt_row && item == said_row(rows_, row))) {
                    lines.push_back(item);
                }
                continue;
            }
            const std::string& now = text_of(row);
            const std::string& before = old_text_of(row);
            if (now.empty()) continue;          // a row wiped clean
            if (trimmed(now) == "?") continue;  // an entry's mark: the prompt before it says what to type
            if (!before.empty() && now.size() > before.size() && now.compare(0, before.size(), before) == 0) {
                // Typed at the end of the row: just the new part; a single
                // character is the screen reader's key echo to say, or it
                // would be heard twice.
                const std::string typed = trimmed(now.substr(before.size()));
                if (utf8_length(typed) > 1) lines.push_back(typed);
            } else if (before.size() > now.size() && before.compare(0, now.size(), now) == 0) {
                // Characters rubbed out at the end of the row: nothing, but
                // where an entry was taken away whole (the teacher's menu
                // after a choice) its question is said again.
                const std::string question = trimmed(now);
                if (question.size() > 1 && question.back() == '?') {
                    std::string asked = question.substr(0, question.size() - 1);
                    asked.erase(asked.find_last_not_of(' ') + 1);
                    lines.push_back(asked);
                }
                continue;
            } else {
                lines.push_back(now);
            }
            if (focus && row == *focus) focus_said = true;
        }
        // The place, after the rest of the screen and apart from it: when
        // the bar moved, or the mode or the line under it changed.
        if (at_board && (focus_moved || mode_changed || focus_row_changed)) {
            place_said = true;
        } else if (focus_moved && !focus_said && !text_of(*focus).empty()) {
            lines.push_back(text_of(*focus));
        }
    }
    rows_ = std::move(rows);
    focus_row_ = focus;

    std::string said;
    for (const std::string& line : lines) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        if (!said.empty()) said += '\n';
        said += line.substr(start);
    }
    std::vector<std::string> announcements;
    if (place_said && only_the_place) {
        said += (said.empty() ? "" : "\n") + place;
    } else if (place_said) {
        if (!said.empty()) announcements.push_back(said);
        said = place;  // apart from the screen it came with
    }
    if (!said.empty()) announcements.push_back(said);
    return announcements;
}

bool Announcer::at_board() const {
    return focus_row_ && is_work_row(*focus_row_) && !mode_of(rows_[mode_row - 1]).empty();
}

std::string Announcer::again() const {
    if (!at_board()) return whole_screen();
    return mode_of(rows_[mode_row - 1]) + ", line " + std::to_string(*focus_row_ - first_work_row + 1) + " of " +
           std::to_string(work_lines) + ": " + trimmed(rows_[static_cast<std::size_t>(*focus_row_ - 1)]);
}

std::string Announcer::whole_screen() const {
    std::string said;
    for (int row = 1; row <= grid_rows; ++row) {
        const std::string text = trimmed(said_row(rows_, row));
        if (text.empty() || text == "?") continue;  // an entry's mark: the prompt says what to type
        said += (said.empty() ? "" : "\n") + text;
    }
    if (at_board()) said += (said.empty() ? "" : "\n") + again();
    return said.empty() ? "The screen is blank." : said;
}

}  // namespace korvela
