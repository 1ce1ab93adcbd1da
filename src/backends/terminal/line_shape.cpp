#include "backends/terminal/line_shape.h"

#include <array>
#include <bit>
#include <cstdint>

namespace korvela {

namespace {

constexpr int glyph_size = 8;
constexpr int stroke_length = 4;  // half a cell: shorter runs are the stubs where lines end
constexpr int arm_length = 2;     // how far a line must reach past a crossing to count as an arm

// Lit pixels in a row of eight.  With the instruction the build may use
// (-mpopcnt, -march=...), std::popcount is one; otherwise it would be a
// library call, slower than a table.
#if defined(__POPCNT__)
int lit_in(std::uint8_t bits) { return std::popcount(bits); }
#else
constexpr auto lit_counts = [] {
    std::array<std::uint8_t, 256> counts{};
    for (int b = 0; b < 256; ++b)
        counts[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(std::popcount(static_cast<unsigned>(b)));
    return counts;
}();
int lit_in(std::uint8_t bits) { return lit_counts[bits]; }
#endif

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

// The longest row and column, and whether they are long enough to be lines.
struct LongestStrokes {
    int row = 0;
    int column = 0;
    bool horizontal = false;
    bool vertical = false;
    bool area = false;
    bool faint = false;  // too few pixels to show
};

LongestStrokes longest_strokes(const Glyph& g) {
    std::array<int, glyph_size> rows{};
    std::array<int, glyph_size> columns{};
    std::uint64_t all = 0;  // row y in byte y
    for (int y = 0; y < glyph_size; ++y) {
        const std::uint8_t bits = g[static_cast<std::size_t>(y)];
        rows[static_cast<std::size_t>(y)] = lit_in(bits);
        all |= std::uint64_t{bits} << (8 * y);
    }
    // A column's pixels, one in the low bit of each byte, summed into the
    // top byte by the multiplication.
    constexpr std::uint64_t low_bits = 0x0101010101010101;
    for (int x = 0; x < glyph_size; ++x) {
        columns[static_cast<std::size_t>(x)] =
            static_cast<int>((((all >> (glyph_size - 1 - x)) & low_bits) * low_bits) >> 56);
    }
    LongestStrokes s;
    int total = 0;
    int long_rows = 0;
    int long_columns = 0;
    for (std::size_t i = 0; i < glyph_size; ++i) {
        total += rows[i];
        if (rows[i] > rows[static_cast<std::size_t>(s.row)]) s.row = static_cast<int>(i);
        if (columns[i] > columns[static_cast<std::size_t>(s.column)]) s.column = static_cast<int>(i);
        long_rows += rows[i] >= stroke_length;
        long_columns += columns[i] >= stroke_length;
    }
    s.faint = total < 3;  // the end pixel of a line that runs on in the next cell
    s.area = long_rows > 2 || long_columns > 2;
    s.horizontal = rows[static_cast<std::size_t>(s.row)] >= stroke_length;
    s.vertical = columns[static_cast<std::size_t>(s.column)] >= stroke_length;
    return s;
}

char32_t unicode_line_character(const Glyph& g, const LongestStrokes& s) {
    if (s.faint) return U' ';
    if (s.area) return quadrant_character(g, 8);  // an area, not a line

    const bool horizontal = s.horizontal;
    const bool vertical = s.vertical;
    const int best_row = s.row;
    const int best_column = s.column;
    if (!horizontal && !vertical) return quadrant_character(g, 4);
    // A line along a cell's edge shows as the one-eighth block on that edge.
    if (!vertical) return best_row <= 2 ? U'\u2594' : best_row <= 4 ? U'\u2500' : U'\u2581';
    if (!horizontal) return best_column <= 2 ? U'\u258F' : best_column <= 4 ? U'\u2502' : U'\u2595';

    int up = 0;
    int down = 0;
    int left = 0;
    int right = 0;
    for (int i = 0; i < glyph_size; ++i) {
        if (lit(g, best_column, i)) (i < best_row ? up : down) += i != best_row;
        if (lit(g, i, best_row)) (i < best_column ? left : right) += i != best_column;
    }
    const int arms = (up >= arm_length ? 8 : 0) | (down >= arm_length ? 4 : 0) | (left >= arm_length ? 2 : 0) |
                     (right >= arm_length ? 1 : 0);
    return box_joints[static_cast<std::size_t>(arms)];
}

Strokes strokes_of(const LongestStrokes& s) {
    if (s.faint || s.area) return {};
    return {s.horizontal ? s.row : -1, s.vertical ? s.column : -1};
}

}  // namespace

char32_t line_character(const Glyph& drawn) { return unicode_line_character(drawn, longest_strokes(drawn)); }

Strokes line_strokes(const Glyph& drawn) { return strokes_of(longest_strokes(drawn)); }

LineShape line_shape(const Glyph& drawn) {
    const LongestStrokes s = longest_strokes(drawn);
    return {unicode_line_character(drawn, s), strokes_of(s)};
}

char32_t joint_character(int arms) { return box_joints[static_cast<std::size_t>(arms & 15)]; }

}  // namespace korvela
