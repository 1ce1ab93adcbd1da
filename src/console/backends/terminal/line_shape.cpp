#include "console/backends/terminal/line_shape.h"

#include <array>
#include <bit>

namespace korvela {

namespace {

constexpr int size = 8;
constexpr int stroke_length = 4;  // half a cell: shorter runs are the stubs where lines end
constexpr int arm_length = 2;     // how far a line must reach past a crossing to count as an arm

bool lit(const Glyph& g, int x, int y) { return (g[static_cast<std::size_t>(y)] >> (size - 1 - x)) & 1; }

int row_count(const Glyph& g, int y) { return std::popcount(g[static_cast<std::size_t>(y)]); }

int column_count(const Glyph& g, int x) {
    int count = 0;
    for (int y = 0; y < size; ++y) count += lit(g, x, y);
    return count;
}

// Quadrant blocks indexed by the lit quadrants: 8 top left, 4 top right,
// 2 bottom left, 1 bottom right.
constexpr std::array<char32_t, 16> quadrant_blocks{
    U' ',      U'\u2597', U'\u2596', U'\u2584', U'\u259D', U'\u2590', U'\u259E', U'\u259F',
    U'\u2598', U'\u259A', U'\u258C', U'\u2599', U'\u2580', U'\u259C', U'\u259B', U'\u2588',
};

char32_t quadrant_character(const Glyph& g, int min_lit) {
    int index = 0;
    for (int q = 0; q < 4; ++q) {
        const int x0 = q % 2 * 4;
        const int y0 = q / 2 * 4;
        int count = 0;
        for (int y = y0; y < y0 + 4; ++y) {
            for (int x = x0; x < x0 + 4; ++x) count += lit(g, x, y);
        }
        if (count >= min_lit) index |= 8 >> q;
    }
    return quadrant_blocks[static_cast<std::size_t>(index)];
}

// Corners, tees and the cross, indexed by their arms: 8 up, 4 down, 2 left, 1 right.
constexpr std::array<char32_t, 16> box_joints{
    U' ',      U'\u2500', U'\u2500', U'\u2500', U'\u2502', U'\u250C', U'\u2510', U'\u252C',
    U'\u2502', U'\u2514', U'\u2518', U'\u2534', U'\u2502', U'\u251C', U'\u2524', U'\u253C',
};

char32_t unicode_line_character(const Glyph& g) {
    int total = 0;
    for (int y = 0; y < size; ++y) total += row_count(g, y);
    if (total < 3) return U' ';  // the end pixel of a line that runs on in the next cell

    int best_row = 0;
    int best_column = 0;
    int long_rows = 0;
    int long_columns = 0;
    for (int i = 0; i < size; ++i) {
        if (row_count(g, i) > row_count(g, best_row)) best_row = i;
        if (column_count(g, i) > column_count(g, best_column)) best_column = i;
        long_rows += row_count(g, i) >= stroke_length;
        long_columns += column_count(g, i) >= stroke_length;
    }
    if (long_rows > 2 || long_columns > 2) return quadrant_character(g, 8);  // an area, not a line

    const bool horizontal = row_count(g, best_row) >= stroke_length;
    const bool vertical = column_count(g, best_column) >= stroke_length;
    if (!horizontal && !vertical) return quadrant_character(g, 4);
    // A line along a cell's edge shows as the one-eighth block on that edge.
    if (!vertical) return best_row <= 2 ? U'\u2594' : best_row <= 4 ? U'\u2500' : U'\u2581';
    if (!horizontal) return best_column <= 2 ? U'\u258F' : best_column <= 4 ? U'\u2502' : U'\u2595';

    int up = 0;
    int down = 0;
    int left = 0;
    int right = 0;
    for (int i = 0; i < size; ++i) {
        if (lit(g, best_column, i)) (i < best_row ? up : down) += i != best_row;
        if (lit(g, i, best_row)) (i < best_column ? left : right) += i != best_column;
    }
    const int arms = (up >= arm_length ? 8 : 0) | (down >= arm_length ? 4 : 0) | (left >= arm_length ? 2 : 0) |
                     (right >= arm_length ? 1 : 0);
    return box_joints[static_cast<std::size_t>(arms)];
}

char32_t ascii_stand_in(char32_t ch) {
    switch (ch) {
        case U' ': return U' ';
        case U'\u2581': return U'_';
        case U'\u2594':
        case U'\u2500': return U'-';
        case U'\u258F':
        case U'\u2595':
        case U'\u2502': return U'|';
        default: break;
    }
    return ch >= 0x2500 && ch <= 0x257f ? U'+' : U'#';
}

}  // namespace

char32_t line_character(const Glyph& drawn, bool utf8) {
    const char32_t ch = unicode_line_character(drawn);
    return utf8 ? ch : ascii_stand_in(ch);
}

}  // namespace korvela
