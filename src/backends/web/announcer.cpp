#include "backends/web/announcer.h"

#include <algorithm>
#include <vector>

#include "console/utf8.h"

namespace korvela {

std::string row_text(const Screen& screen, int row) {
    std::string text;
    for (int column = 1; column <= grid_columns; ++column) text += utf8::encode(screen.character(row, column));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string Announcer::update(const Screen& screen) {
    std::array<std::string, grid_rows> rows;
    std::vector<int> changed;
    for (int row = 1; row <= grid_rows; ++row) {
        rows[static_cast<std::size_t>(row - 1)] = row_text(screen, row);
        if (rows[static_cast<std::size_t>(row - 1)] != rows_[static_cast<std::size_t>(row - 1)]) changed.push_back(row);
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

    std::vector<std::string> lines;
    if (carried) {
        lines.push_back(text_of(*focus));
    } else {
        bool focus_said = false;
        for (const int row : changed) {
            const std::string& now = text_of(row);
            const std::string& before = old_text_of(row);
            if (now.empty()) continue;  // a row wiped clean
            if (!before.empty() && now.size() > before.size() && now.compare(0, before.size(), before) == 0) {
                lines.push_back(now.substr(before.size()));  // typed at the end of the row: just the new part
            } else if (before.size() > now.size() && before.compare(0, now.size(), now) == 0) {
                continue;  // characters rubbed out at the end of the row
            } else {
                lines.push_back(now);
            }
            if (focus && row == *focus) focus_said = true;
        }
        if (focus_moved && !focus_said && !text_of(*focus).empty()) lines.push_back(text_of(*focus));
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
    return said;
}

}  // namespace korvela
