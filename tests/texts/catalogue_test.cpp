// The built-in texts as the load leaves them in the line and title tables.

#include "texts/catalogue.h"

#include <gtest/gtest.h>

#include <string>

#include "lesson/lesson.h"

namespace korvela {
namespace {

Lesson loaded() {
    Lesson lesson;
    load_catalogue(lesson);
    return lesson;
}

std::string padded(std::string words, std::size_t width) {
    // resize() fills up with blanks, but would also cut words longer than width, so width must be
    // at least their length.
    words.resize(width, ' ');
    return words;
}

TEST(TextCatalogue, EndsWithTheMarkerInSlot131AndLeavesTheRestEmpty) {
    const Lesson lesson = loaded();
    // Thirteen texts of ten lines fill slots 1 to 130, which puts the marker right after the last
    // line.
    EXPECT_EQ(lesson.catalogue.line_table[1], padded("CLASS", 39));
    EXPECT_EQ(lesson.catalogue.line_table[130], padded("It was the first balloon.", 38));
    EXPECT_EQ(lesson.catalogue.line_table[131], "EOF");
    for (int slot = 132; slot <= 200; ++slot) EXPECT_EQ(lesson.catalogue.line_table[slot], "") << "slot " << slot;
}

TEST(TextCatalogue, TitlesFillSlots1To13Only) {
    const Lesson lesson = loaded();
    // The empty first entry lets a slot number index the array directly. The array ends at 13, so
    // the comparison below must test the slot before reading it.
    const char* titles[] = {"",           "LESSON ONE", "LESSON TWO",  "LESSON THREE", "LESSON FOUR", "LESSON FIVE",
                            "LESSON SIX", "LESSON SIX", "LESSON FIVE", "LESSON FOUR",  "NUMBERS",     "A WORDS",
                            "C WORDS",    "BALLOON"};
    for (int slot = 1; slot <= 20; ++slot) {
        EXPECT_EQ(lesson.catalogue.title_table[slot], slot <= 13 ? titles[slot] : "") << "slot " << slot;
    }
}

TEST(TextCatalogue, StoresEachLineAtItsTextsWidth) {
    // The first three texts and the first half of text 4 are a blank wider.
    const Lesson lesson = loaded();
    for (int slot = 1; slot <= 130; ++slot) {
        const int text = (slot - 1) / 10 + 1;
        const int line = (slot - 1) % 10 + 1;
        const std::size_t width = text <= 3 || (text == 4 && line <= 5) ? 39 : 38;
        const std::string& stored = lesson.catalogue.line_table[slot];
        EXPECT_EQ(stored.size(), width) << "slot " << slot << ": \"" << stored << '"';
        EXPECT_NE(stored.front(), ' ') << "slot " << slot;
    }
    EXPECT_EQ(lesson.catalogue.line_table[35], padded("PLACE", 39));
    EXPECT_EQ(lesson.catalogue.line_table[36], padded("PLANE", 38));
    // These words are exactly 38 characters long, so no padding is expected.
    EXPECT_EQ(lesson.catalogue.line_table[121], "Nearly two hundred years ago in France");
}

TEST(TextCatalogue, LoadingAgainGivesTheSameTables) {
    const Lesson first = loaded();
    // Loading over a filled lesson must replace the tables and not add to them. The fresh lesson,
    // loaded afterwards, shows that earlier loads leave nothing behind for later ones.
    Lesson again = first;
    load_catalogue(again);
    const Lesson fresh = loaded();
    EXPECT_EQ(again.catalogue.line_table, first.catalogue.line_table);
    EXPECT_EQ(again.catalogue.title_table, first.catalogue.title_table);
    EXPECT_EQ(fresh.catalogue.line_table, first.catalogue.line_table);
    EXPECT_EQ(fresh.catalogue.title_table, first.catalogue.title_table);
}

}  // namespace
}  // namespace korvela
