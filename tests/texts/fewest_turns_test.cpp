#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "lesson/lesson.h"
#include "record/gradebook_score.h"
#include "texts/first_order.h"

namespace korvela {
namespace {

// A board as 4 bits per work line: the line of the text that stands there, 0 to 9.
using Board = std::uint64_t;

int at(Board board, int p) { return static_cast<int>((board >> (4 * p)) & 0xF); }

Board first_board(int text) {
    Board board = 0;
    for (int p = 0; p < lines_per_text; ++p) board |= Board(first_order_line(text, p + 1) - 1) << (4 * p);
    return board;
}

Board in_order() {
    Board board = 0;
    for (int p = 0; p < lines_per_text; ++p) board |= Board(p) << (4 * p);
    return board;
}

// Every board one turn away: the line at `from` taken out and set down at `to`.
std::vector<Board> one_turn_away(Board board) {
    std::vector<Board> next;
    next.reserve(lines_per_text * (lines_per_text - 1));
    for (int from = 0; from < lines_per_text; ++from) {
        const Board line = Board(at(board, from));
        for (int to = 0; to < lines_per_text; ++to) {
            if (to == from) continue;
            // The lines between the two places each shift one place towards `from`.
            const int low = std::min(from, to), high = std::max(from, to);
            const Board span = ((Board(1) << (4 * (high - low + 1))) - 1) << (4 * low);
            const Board between = board & span & ~(Board(0xF) << (4 * from));
            const Board shifted = from < to ? between >> 4 : between << 4;
            const Board moved = (board & ~span) | (shifted & span) | (line << (4 * to));
            next.push_back(moved);
        }
    }
    return next;
}

// Every board within `depth` turns of `start`, with its distance.
std::unordered_map<Board, int> within(Board start, int depth) {
    std::unordered_map<Board, int> seen{{start, 0}};
    std::vector<Board> level{start};
    for (int d = 1; d <= depth; ++d) {
        std::vector<Board> next_level;
        for (const Board board : level) {
            for (const Board next : one_turn_away(board)) {
                if (seen.emplace(next, d).second) next_level.push_back(next);
            }
        }
        level = std::move(next_level);
    }
    return seen;
}

// The true fewest turns, by searching every way of playing: from both ends,
// three turns deep each, so any answer up to six is found and is the least
// (a text needing more would give 99 and fail).
int searched_fewest_turns(int text, const std::unordered_map<Board, int>& near_order) {
    const std::unordered_map<Board, int> near_start = within(first_board(text), 3);
    int best = 99;
    for (const auto& [board, from_start] : near_start) {
        if (const auto found = near_order.find(board); found != near_order.end())
            best = std::min(best, from_start + found->second);
    }
    return best;
}

TEST(FewestTurns, EqualsAnExhaustiveSearchForEveryBuiltInTextAndATeachersText) {
    // A turn's inverse is a turn, so the boards near the order serve every text.
    const std::unordered_map<Board, int> near_order = within(in_order(), 3);
    for (const int text : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 20}) {
        EXPECT_EQ(fewest_turns(text), searched_fewest_turns(text, near_order)) << "text " << text;
    }
}

TEST(FewestTurns, FollowsThePatternsAndTheTeachersOrder) {
    // Texts 11 to 13 reuse patterns 1 to 3; every teacher's slot has one order.
    EXPECT_EQ(fewest_turns(11), fewest_turns(1));
    EXPECT_EQ(fewest_turns(13), fewest_turns(3));
    EXPECT_EQ(fewest_turns(14), fewest_turns(20));
}

Table<int, text_slots> tries(std::initializer_list<std::pair<int, int>> done) {
    Table<int, text_slots> table{};
    for (const auto& [text, turns] : done) table[text] = turns;
    return table;
}

TEST(GradebookScore, TenPointsForEachTextInItsFewestTurnsFewerForMore) {
    auto fewest = [](int text) { return fewest_turns(text); };
    struct Case {
        const char* what;
        Table<int, text_slots> tries_table;
        int expected;
    };
    const Case cases[] = {
        {"nothing done", tries({}), 0},
        {"one text in its fewest turns", tries({{1, fewest(1)}}), 10},
        {"one text in twice its fewest turns", tries({{1, 2 * fewest(1)}}), 5},
        {"ten texts each in the fewest turns",
         tries({{1, fewest(1)},
                {2, fewest(2)},
                {3, fewest(3)},
                {4, fewest(4)},
                {5, fewest(5)},
                {6, fewest(6)},
                {7, fewest(7)},
                {8, fewest(8)},
                {9, fewest(9)},
                {10, fewest(10)}}),
         100},
        {"a file claiming fewer turns than possible earns no more than 10", tries({{2, 1}}), 10},
        {"a teacher's text counts like any other", tries({{14, fewest(14)}}), 10},
    };
    for (const Case& c : cases) EXPECT_EQ(gradebook_score(c.tries_table, fewest_turns_table()), c.expected) << c.what;
}

TEST(GradebookScore, RoundsTheSumNotEachText) {
    // Text 1 takes 5 turns at the fewest: in 8 it earns 6.25, twice 12.5,
    // which rounds to 13 (one by one it would be 6 + 6).
    ASSERT_EQ(fewest_turns(1), 5);
    EXPECT_EQ(gradebook_score(tries({{1, 8}, {11, 8}}), fewest_turns_table()), 13);
}

}  // namespace
}  // namespace korvela
