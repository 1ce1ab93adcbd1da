/*
 * Compares the screen with the kept copy row by row, refreshes the rows that differ and joins
 * neighbours into runs.
 */
#include "backends/window/uploaded_rows.h"

#include <algorithm>

namespace korvela {

std::vector<RowRun> UploadedRows::take_changes(const Screen& screen) {
    std::vector<RowRun> runs;
    for (int y = 0; y < screen_height; ++y) {
        const std::uint8_t* now = screen.pixel_row(y);
        std::uint8_t* kept = &pixels_[static_cast<std::size_t>(y) * screen_width];
        if (valid_ && std::equal(now, now + screen_width, kept)) continue;
        std::copy(now, now + screen_width, kept);
        // Changed rows 3, 4 and 7 give {3, 2} and {7, 1}.
        if (!runs.empty() && runs.back().first + runs.back().count == y) {
            ++runs.back().count;
        } else {
            runs.push_back({y, 1});
        }
    }
    valid_ = true;
    return runs;
}

}  // namespace korvela
