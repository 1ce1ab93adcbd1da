// Each text, once chosen at the menu, shows its lines in its own fixed
// scrambled order, the same at every start.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/harness.h"
#include "support/lesson_solver.h"

namespace korvela {
namespace {

using testing::board_line;
using testing::Harness;

struct Shown {
    int text;
    const char* title;
    std::array<const char*, 10> lines;  // work lines 1 to 10, top to bottom
};

// The entries must stay in text order from 1, because a test below picks text 11 as
// presentation[10].
const Shown presentation[] = {
    {1, "LESSON ONE", {"DOCTOR", "MISS", "PICTURE", "STAND", "CLASS", "CLOSE", "MRS.", "DR.", "STUDENT", "PLEASE"}},
    {2, "LESSON TWO", {"CHAIR", "CLASSROOM", "THAT", "PEN", "THIS", "CLOCK", "PAPER", "CHALK", "TABLE", "PENCIL"}},
    {3,
     "LESSON THREE",
     {"STORE", "CASHIER", "PHOTOGRAPHER", "SCHOOL", "MAN", "SHE", "CARPENTER", "PERSON", "MAILMAN", "POLICEMAN"}},
    {4,
     "LESSON FOUR",
     {"THEATER", "PLACE", "BANK", "STREET", "BUS", "SIDEWALK", "BIKE", "TRAIN", "BOOKSTORE", "PLANE"}},
    {5,
     "LESSON FIVE",
     {"ACCOUNTANT", "NOT", "OFFICE", "WITH", "WORK", "WITHOUT", "OPTICIAN", "ARCHITECT", "NURSE", "YES"}},
    {6,
     "LESSON SIX",
     {"STAIRS", "NUMBERS", "DIRECTORIES", "DOG", "DIRECTORY", "SMALL", "THIRTY", "THEY", "TWENTY", "NEXT TO"}},
    {7, "LESSON SIX", {"WOMAN", "AREN'T", "ALPHABET", "YOU'RE", "AM", "CAPITAL", "WE'RE", "CAT", "ARE", "AND"}},
    {8,
     "LESSON FIVE",
     {"SECRETARY", "DOWNSTAIRS", "LAWYER", "DENTIST", "HOME", "THERE", "UPSTAIRS", "HERE", "ENGINEER", "TOO"}},
    {9,
     "LESSON FOUR",
     {"MUSEUM", "AT", "CORNER", "WHERE'S", "HOSPITAL", "AIRPORT", "CAR", "MOTORCYCLE", "TRUCK", "GARAGE"}},
    {10,
     "NUMBERS",
     {"THIRTY", "ELEVEN", "SEVENTEEN", "TEN", "FOURTEEN", "EIGHTEEN", "SIXTEEN", "FIFTEEN", "THIRTEEN", "TWELVE"}},
    {11,
     "A WORDS",
     {"ARCHITECT", "ARTIST", "ASYMETRIC", "ATTENTION", "AARDVARK", "AARDVARKS", "ARTISTS", "ARCHITECTS", "ATTRIBUTE",
      "ASYNCHRONOUS"}},
    {12,
     "C WORDS",
     {"CAR", "CARDIOGRAM", "CARTOGRAPHY", "CARDS", "CHARM", "CARDIOGRAPH", "CARDIOGRAPHOLOGY", "CARD", "CARTOGRAPHER",
      "CARTILAGE"}},
    {13,
     "BALLOON",
     {"It was the first balloon.", "two brothers stood watching smoke rise", "said: Yes. And if the bag was so big",
      "air too. They made a huge bag of paper", "put some of that smoke in a big bag,",
      "and cloth. Under it they made a fire.", "Nearly two hundred years ago in France",
      "perhaps the bag would rise. The other", "in the air. One of them said: If we",
      "it might even lift us up into the"}},
};

TEST(PresentationOrder, EveryTextStartsInItsFixedOrder) {
    for (const Shown& shown : presentation) {
        SCOPED_TRACE("text " + std::to_string(shown.text));
        // Each text gets its own harness, so it is always the first one chosen after signing in.
        Harness h;
        // The expectations sit in a callback that runs only once the awaited row appears. Without
        // this count, a board that never came up would let the test pass with nothing compared.
        int checks = 0;
        h.sign_in().line(std::to_string(shown.text)).when_row(18, "CHOOSE A LINE").then([&](Harness& s) {
            ++checks;
            EXPECT_EQ(s.row(1), std::string("          ") + shown.title);
            for (int p = 1; p <= 10; ++p) {
                // Work lines count from 1 and the array from 0, hence p - 1. Comparing line by
                // line names the place that differs.
                EXPECT_EQ(board_line(s, p), shown.lines[static_cast<std::size_t>(p - 1)]) << "work line " << p;
            }
        });
        h.run();
        EXPECT_EQ(checks, 1);
    }
}

TEST(PresentationOrder, ANewTextLeavesNothingOfThePreviousOne) {
    // Text 11 shares text 1's pattern; it must show its own lines only and
    // count its turns from 0 again.
    Harness h;
    // Two callbacks are expected to add to this: one at the start of text 11 and one after it is
    // solved.
    int checks = 0;
    // Text 1 is solved in full first, with an empty entry at the prompt to continue, so the board
    // and the turn count have been used before text 11 is chosen.
    testing::solve_text(h.sign_in(), 1).line("11").when_row(18, "CHOOSE A LINE").then([&](Harness& s) {
        ++checks;
        EXPECT_EQ(s.row(1), "          A WORDS");
        for (int p = 1; p <= 10; ++p) {
            EXPECT_EQ(board_line(s, p), presentation[10].lines[static_cast<std::size_t>(p - 1)]) << "work line " << p;
        }
    });
    h.type(testing::solution(11).keys).line("").when_pause(60000).then([&](Harness& s) {
        ++checks;
        // The expected number is the plan for text 11 alone, so turns carried over from text 1
        // would make the shown count too high.
        EXPECT_EQ(s.row(21), "YOU DID A WORDS IN  " + std::to_string(testing::solution(11).turns) + "  TURNS.");
    });
    h.run();
    EXPECT_EQ(checks, 2);
}

}  // namespace
}  // namespace korvela
