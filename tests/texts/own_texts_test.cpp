// A teacher's texts in slots 14 to 20: loaded with the catalogue at every
// start, listed in the menu, shown in their own scrambled order, done like
// any other text and written into the score file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lesson/lesson.h"
#include "support/harness.h"
#include "support/lesson_solver.h"
#include "texts/catalogue.h"
#include "texts/first_order.h"
#include "texts/texts_file.h"
#include "texts/texts_limits.h"

namespace korvela {
namespace {

using testing::Harness;
using testing::when_at_menu;

const std::string example_file = std::string(KORVELA_EXAMPLES_DIR) + "/week-texts.txt";

// The order every teacher's text starts in, as the README gives it.
const testing::LineOrder own_order{0, 4, 8, 1, 6, 10, 3, 9, 2, 5, 7};

std::vector<OwnText> example_texts() {
    TextsReading reading = read_texts_file(example_file);
    EXPECT_TRUE(reading.problems.empty()) << reading.problems.front();
    return std::move(reading.texts);
}

// `count` texts "TEXT 1".. whose lines name their text and place.
std::vector<OwnText> numbered_texts(int count, const std::string& title_stem = "TEXT ") {
    std::string file;
    for (int t = 1; t <= count; ++t) {
        file += title_stem + std::to_string(t) + "\n";
        for (int line = 1; line <= 10; ++line) file += "T" + std::to_string(t) + " L" + std::to_string(line) + "\n";
        file += "\n";
    }
    TextsReading reading = read_texts("t.txt", file);
    EXPECT_TRUE(reading.problems.empty());
    return std::move(reading.texts);
}

std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

TEST(OwnTexts, ExampleFileReads) {
    const std::vector<OwnText> texts = example_texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].title, "KITCHEN WORDS");
    EXPECT_EQ(texts[1].title, "WEATHER WORDS");
    EXPECT_EQ(texts[2].title, "THE LOST KEY");
}

TEST(OwnTexts, FillSlotsFrom14AndAreLoadedAgainAtARestart) {
    Lesson lesson;
    lesson.kept.own_texts = numbered_texts(2);
    load_catalogue(lesson);
    const TextCatalogue first = lesson.catalogue;

    EXPECT_EQ(lesson.catalogue.title_table[13], "BALLOON");
    EXPECT_EQ(lesson.catalogue.title_table[14], "TEXT 1");
    EXPECT_EQ(lesson.catalogue.title_table[15], "TEXT 2");
    for (int slot = 16; slot <= 20; ++slot) EXPECT_EQ(lesson.catalogue.title_table[slot], "") << slot;
    EXPECT_EQ(lesson.catalogue.line_table[130], "It was the first balloon." + std::string(13, ' '));
    EXPECT_EQ(lesson.catalogue.line_table[131], "T1 L1" + std::string(33, ' '));
    EXPECT_EQ(lesson.catalogue.line_table[150], "T2 L10" + std::string(32, ' '));
    for (int slot = 151; slot <= 200; ++slot) EXPECT_EQ(lesson.catalogue.line_table[slot], "") << slot;

    lesson.start_afresh();  // what a restart does before it loads again
    EXPECT_EQ(lesson.kept.own_texts.size(), 2u);
    load_catalogue(lesson);
    EXPECT_EQ(lesson.catalogue.line_table, first.line_table);
    EXPECT_EQ(lesson.catalogue.title_table, first.title_table);
}

TEST(OwnTexts, StartWithNoLineInItsPlaceTheSameEveryTime) {
    Lesson lesson;
    lesson.kept.own_texts = numbered_texts(7);
    load_catalogue(lesson);
    for (int slot = 14; slot <= 20; ++slot) {
        start_text(lesson, slot);
        for (int p = 1; p <= 10; ++p) {
            const std::string expected = "T" + std::to_string(slot - 13) + " L" + std::to_string(own_order[p]);
            EXPECT_EQ(trimmed(lesson.board.work_lines[p]), expected) << "slot " << slot << ", work line " << p;
            EXPECT_NE(lesson.board.work_lines[p], lesson.board.correct_lines[p]);
        }
        EXPECT_EQ(trimmed(lesson.board.correct_lines[1]), "T" + std::to_string(slot - 13) + " L1");
    }
}

// The longest title keeps slot k's row whole: title in columns 28 to 49,
// the tries count from column 50, the next slot on the next row.  One
// character more and the count goes to the next row.
TEST(OwnTexts, LongestTitleKeepsTheMenuRow) {
    const std::string longest(own_title_width, 'W');
    ASSERT_EQ(longest.size(), 22u);

    for (const int extra : {0, 1}) {
        Lesson lesson;
        lesson.kept.own_texts = numbered_texts(7);
        for (OwnText& text : lesson.kept.own_texts) text.title = longest + std::string(std::size_t(extra), 'X');
        Harness h;
        int checks = 0;
        when_at_menu(h.sign_in()).then([&](Harness& s) {
            ++checks;
            const auto left = [&](int slot) {
                return std::string(21, ' ') + " " + std::to_string(slot) + " . " + longest;
            };
            if (extra == 0) {
                for (int slot = 14; slot <= 19; ++slot)
                    EXPECT_EQ(s.row(slot + 1), left(slot) + " 0") << "slot " << slot;
            } else {
                // Slot 14's count goes to the next row, and shows there behind
                // slot 15's title, which covers its blank.
                EXPECT_EQ(s.row(15), left(14) + "X");
                EXPECT_EQ(s.row(16), left(15) + "X0");
            }
        });
        h.run(lesson);
        EXPECT_EQ(checks, 1);
    }
}

TEST(OwnTexts, MenuListsThemAndEmptySlotsAreStillRefused) {
    Lesson lesson;
    lesson.kept.own_texts = example_texts();
    Harness h;
    int checks = 0;
    when_at_menu(h.sign_in())
        .then([&](Harness& s) {
            ++checks;
            EXPECT_EQ(s.row(15), "                      14 . KITCHEN WORDS          0");
            EXPECT_EQ(s.row(16), "                      15 . WEATHER WORDS          0");
            EXPECT_EQ(s.row(17), "                      16 . THE LOST KEY           0");
            EXPECT_EQ(s.row(18), "                      17 .                        0");
        })
        .line("17")
        .when_row(20, "CHOOSE A DIFFERENT TEXT PLEASE.")
        .then([&](Harness&) { ++checks; })
        .line("16")
        .when_row(1, "THE LOST KEY")
        .then([&](Harness& s) {
            ++checks;
            EXPECT_EQ(s.row(1), "          THE LOST KEY");
            EXPECT_TRUE(testing::shows_line(testing::board_line(s, 1), "Then she asked her little brother."));
            EXPECT_TRUE(testing::shows_line(testing::board_line(s, 3), "On Monday morning Mia could not find"));
        });
    h.run(lesson);
    EXPECT_EQ(checks, 3);
}

// A whole lesson on a teacher's text, headless: chosen, solved from its
// scramble, stopped, and the score file carries it in line 16; after a
// restart the menu lists it again.
TEST(OwnTexts, WholeLessonWritesTheTextIntoTheScoreFile) {
    Lesson lesson;
    lesson.kept.own_texts = example_texts();
    const testing::MovePlan plan = testing::plan_moves(own_order, testing::correct_order());
    ASSERT_EQ(plan.turns, 7);

    Harness h;
    int checks = 0;
    h.sign_in().line("14").type(plan.keys);
    h.when_row(18, "YES! YOUR ORDER IS CORRECT.").then([&](Harness&) { ++checks; }).line("");
    when_at_menu(h).then([&](Harness& s) {
        ++checks;
        EXPECT_EQ(s.row(15), "                      14 . KITCHEN WORDS          7");
    });
    h.f10().type("\r").when_row(5, "TEACHER'S MENU").line("3");
    when_at_menu(h.sign_in("BEN", "OPC")).then([&](Harness& s) {
        ++checks;
        EXPECT_EQ(s.row(15), "                      14 . KITCHEN WORDS          0");
        EXPECT_EQ(s.row(17), "                      16 . THE LOST KEY           0");
    });
    h.f10().type("\r").when_row(5, "TEACHER'S MENU").line("1");
    EXPECT_EQ(h.run(lesson), 0);
    EXPECT_EQ(checks, 3);

    const std::string file = h.score_file("!BANNA.QX1");
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < file.size();) {
        const std::size_t end = file.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(file.substr(at, end + 2 - at));
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[1], "OVERALL SCORES FOR ANNA:  7\r\n");
    EXPECT_EQ(lines[15], "KITCHEN WORDS -  14. # OF TRIES TO COMPLETE ORDER:   7\r\n");
    EXPECT_EQ(lines[16], "WEATHER WORDS -  15. # OF TRIES TO COMPLETE ORDER:   0\r\n");
    EXPECT_EQ(lines[17], "THE LOST KEY -  16. # OF TRIES TO COMPLETE ORDER:   0\r\n");
    EXPECT_EQ(lines[18], " -  17. # OF TRIES TO COMPLETE ORDER:   0\r\n");
    EXPECT_EQ(lines[21], " -  20. # OF TRIES TO COMPLETE ORDER:   0\r\n");
}

}  // namespace
}  // namespace korvela
