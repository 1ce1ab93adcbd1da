#pragma once

#include <array>
#include <cstdint>
#include <optional>

// The two-colour 640x200 screen with its 80x25 text grid.  Plain data and
// pure operations: back-ends only look at it.

namespace korvela {

inline constexpr int screen_width = 640;
inline constexpr int screen_height = 200;
inline constexpr int grid_columns = 80;
inline constexpr int grid_rows = 25;
inline constexpr int cell_size = 8;
inline constexpr int scrolling_rows = 24;  // rows 1..24 scroll, row 25 stays

struct Cell {
    int row;     // 1..25
    int column;  // 1..80
    bool operator==(const Cell&) const = default;
};

class Screen {
public:
    Screen();

    // Pixels, colour 0 or 1.  Off-screen reads give 0 and writes are dropped.
    std::uint8_t pixel(int x, int y) const;
    void set_pixel(int x, int y, std::uint8_t colour);
    const std::uint8_t* pixel_row(int y) const { return pixels_[static_cast<std::size_t>(y)].data(); }

    // The character last printed in a cell (a blank when none).
    char32_t character(int row, int column) const;

    // Draws ch's glyph over the whole cell and remembers the character.
    void put_character(int row, int column, char32_t ch);

    // Everything to colour 0, every cell blank.
    void clear();

    // Rows 1..24 move up one text row (pixels and characters); row 24 is
    // cleared; row 25 stays.
    void scroll_up();

    // A one-pixel horizontal or vertical line from (x0,y0) to (x1,y1), both
    // ends included, clipped to the screen.
    void draw_line(long long x0, long long y0, long long x1, long long y1, std::uint8_t colour);

    // The line entry's cursor mark: the cell shown inverted.
    void set_mark(std::optional<Cell> cell);
    std::optional<Cell> mark() const { return mark_; }

    // The row the user is working on (the line under the exercise's bar),
    // for back-ends that speak the screen; nothing is drawn for it.  A
    // clear forgets it.
    void set_focus_row(std::optional<int> row);
    std::optional<int> focus_row() const { return focus_row_; }

    // Text cursor and pen live here so that every back-end and test sees
    // one consistent state.
    Cell cursor{1, 1};
    long long pen_x = 320;  // the pen may stand far off the screen
    long long pen_y = 100;
    std::uint8_t pen_colour = 1;

    // Grows whenever a pixel or character may have changed.
    std::uint64_t revision() const { return revision_; }

    // The revision at which a text cell (or any cell of a row) last changed,
    // so that a back-end can redo only the cells changed since the revision
    // it last showed.  Stamps are kept, never reset: any number of readers
    // can each keep their own revision.
    std::uint64_t cell_changed_at(int row, int column) const {
        return cell_changed_at_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
    }
    std::uint64_t row_changed_at(int row) const { return row_changed_at_[static_cast<std::size_t>(row - 1)]; }

private:
    void invert_cell(Cell cell);
    // Bumps the revision and stamps the cells of rows first..last (0-based),
    // columns first..last (0-based).
    void changed(int first_row, int last_row, int first_column, int last_column);

    std::array<std::array<std::uint8_t, screen_width>, screen_height> pixels_{};
    std::array<std::array<char32_t, grid_columns>, grid_rows> characters_{};
    std::optional<Cell> mark_;
    std::optional<int> focus_row_;
    std::uint64_t revision_ = 0;
    std::array<std::array<std::uint64_t, grid_columns>, grid_rows> cell_changed_at_{};
    std::array<std::uint64_t, grid_rows> row_changed_at_{};
};

}  // namespace korvela
