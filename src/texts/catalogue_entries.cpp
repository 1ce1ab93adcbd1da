/*
 * Holds the built-in lesson texts as one flat list, ten lines to a text and closed by the end
 * marker, with a table of titles beside it. Both are constants, so handing them out copies no
 * text. The assertions check the list while compiling: a wrong line width, or a misplaced or
 * repeated marker, stops the build. load_catalogue walks the list from the start until it meets
 * the marker and then asks for each title by number, so the list and the titles must keep the same
 * order of texts.
 */
#include "texts/catalogue_entries.h"

#include <algorithm>
#include <array>

namespace korvela {

namespace {

// The texts in their correct order, ten lines each, every line filled with
// blanks to its stored width; the order check compares them with their
// blanks.  The end marker closes the list.
constexpr std::array<std::string_view, catalogue_entry_count> entries{
    // 1: LESSON ONE
    "CLASS                                  ",
    "CLOSE                                  ",
    "DOCTOR                                 ",
    "DR.                                    ",
    "MISS                                   ",
    "MRS.                                   ",
    "PICTURE                                ",
    "PLEASE                                 ",
    "STAND                                  ",
    "STUDENT                                ",
    // 2: LESSON TWO
    "CHAIR                                  ",
    "CHALK                                  ",
    "CLASSROOM                              ",
    "CLOCK                                  ",
    "PAPER                                  ",
    "PEN                                    ",
    "PENCIL                                 ",
    "TABLE                                  ",
    "THAT                                   ",
    "THIS                                   ",
    // 3: LESSON THREE
    "CARPENTER                              ",
    "CASHIER                                ",
    "MAILMAN                                ",
    "MAN                                    ",
    "PERSON                                 ",
    "PHOTOGRAPHER                           ",
    "POLICEMAN                              ",
    "SCHOOL                                 ",
    "SHE                                    ",
    "STORE                                  ",
    // 4: LESSON FOUR
    "BANK                                   ",
    "BIKE                                   ",
    "BOOKSTORE                              ",
    "BUS                                    ",
    "PLACE                                  ",
    "PLANE                                 ",
    "SIDEWALK                              ",
    "STREET                                ",
    "THEATER                               ",
    "TRAIN                                 ",
    // 5: LESSON FIVE
    "ACCOUNTANT                            ",
    "ARCHITECT                             ",
    "NOT                                   ",
    "NURSE                                 ",
    "OFFICE                                ",
    "OPTICIAN                              ",
    "WITH                                  ",
    "WITHOUT                               ",
    "WORK                                  ",
    "YES                                   ",
    // 6: LESSON SIX
    "DIRECTORIES                           ",
    "DIRECTORY                             ",
    "DOG                                   ",
    "NEXT TO                               ",
    "NUMBERS                               ",
    "SMALL                                 ",
    "STAIRS                                ",
    "THEY                                  ",
    "THIRTY                                ",
    "TWENTY                                ",
    // 7: LESSON SIX
    "ALPHABET                              ",
    "AM                                    ",
    "AND                                   ",
    "ARE                                   ",
    "AREN'T                                ",
    "CAPITAL                               ",
    "CAT                                   ",
    "WE'RE                                 ",
    "WOMAN                                 ",
    "YOU'RE                                ",
    // 8: LESSON FIVE
    "DENTIST                               ",
    "DOWNSTAIRS                            ",
    "ENGINEER                              ",
    "HERE                                  ",
    "HOME                                  ",
    "LAWYER                                ",
    "SECRETARY                             ",
    "THERE                                 ",
    "TOO                                   ",
    "UPSTAIRS                              ",
    // 9: LESSON FOUR
    "AIRPORT                               ",
    "AT                                    ",
    "CAR                                   ",
    "CORNER                                ",
    "GARAGE                                ",
    "HOSPITAL                              ",
    "MOTORCYCLE                            ",
    "MUSEUM                                ",
    "TRUCK                                 ",
    "WHERE'S                               ",
    // 10: NUMBERS
    "EIGHTEEN                              ",
    "ELEVEN                                ",
    "FIFTEEN                               ",
    "FOURTEEN                              ",
    "SEVENTEEN                             ",
    "SIXTEEN                               ",
    "TEN                                   ",
    "THIRTEEN                              ",
    "THIRTY                                ",
    "TWELVE                                ",
    // 11: A WORDS
    "AARDVARK                              ",
    "AARDVARKS                             ",
    "ARCHITECT                             ",
    "ARCHITECTS                            ",
    "ARTIST                                ",
    "ARTISTS                               ",
    "ASYMETRIC                             ",
    "ASYNCHRONOUS                          ",
    "ATTENTION                             ",
    "ATTRIBUTE                             ",
    // 12: C WORDS
    "CAR                                   ",
    "CARD                                  ",
    "CARDIOGRAM                            ",
    "CARDIOGRAPH                           ",
    "CARDIOGRAPHOLOGY                      ",
    "CARDS                                 ",
    "CARTILAGE                             ",
    "CARTOGRAPHER                          ",
    "CARTOGRAPHY                           ",
    "CHARM                                 ",
    // 13: BALLOON
    "Nearly two hundred years ago in France",
    "two brothers stood watching smoke rise",
    "in the air. One of them said: If we   ",
    "put some of that smoke in a big bag,  ",
    "perhaps the bag would rise. The other ",
    "said: Yes. And if the bag was so big  ",
    "it might even lift us up into the     ",
    "air too. They made a huge bag of paper",
    "and cloth. Under it they made a fire. ",
    "It was the first balloon.             ",
    "EOF",
};

// Indexed directly by text number, hence the empty entry in front. Titles repeat (texts 6 and 7
// share one, as do 5 and 8, and 4 and 9), so only the number tells texts apart. The array's size
// is fixed: with a title left out it would still compile, but the later titles would move up one
// text and the last would be empty.
constexpr std::array<std::string_view, catalogue_texts + 1> titles{
    "",  // slot 0 is never used
    "LESSON ONE", "LESSON TWO", "LESSON THREE", "LESSON FOUR", "LESSON FIVE",
    "LESSON SIX", "LESSON SIX", "LESSON FIVE",  "LESSON FOUR", "NUMBERS",
    "A WORDS",    "C WORDS",    "BALLOON",
};

// Texts 1 to 3 and the first half of text 4 are one blank wider than the rest.
constexpr std::size_t stored_width(std::size_t text, std::size_t line) {
    // Both arguments count from 1. The line matters only in text 4, where the width changes
    // halfway. Adding or removing a text before that point moves the boundary, and this condition
    // must move with it.
    return text <= 3 || (text == 4 && line <= 5) ? 39 : 38;
}

// Evaluated while compiling, by the assertion below. A line typed one blank short or long is hard
// to see in the list, yet it would change what the order check compares.
constexpr bool every_line_at_its_width() {
    for (std::size_t entry = 0; entry + 1 < entries.size(); ++entry) {
        if (entries[entry].size() != stored_width(entry / 10 + 1, entry % 10 + 1)) return false;
    }
    return true;
}

// The loader looks for the marker and not for the end of the span, so the marker has to be there.
// This also catches a list that is too short: entries not given are empty views, so the last one
// would differ from the marker. One entry too many does not compile at all.
static_assert(entries.back() == end_marker);
// A marker further up would end the loading early and leave the later texts out of the line table.
// The comparison includes the length, so a line of text padded with blanks can't be taken for the
// marker.
static_assert(std::count(entries.begin(), entries.end(), end_marker) == 1);
static_assert(every_line_at_its_width());

}  // namespace

std::span<const std::string_view> catalogue_entries() { return entries; }

// The number is not checked, so the caller must keep to 1..13; the teacher's texts, from 14 on,
// carry their own titles and have no entry here.
std::string_view catalogue_title(int text) { return titles[static_cast<std::size_t>(text)]; }

}  // namespace korvela
