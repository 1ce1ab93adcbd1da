// The teacher's texts file: what a good file gives, and the exact message
// for each kind of fault, all of them at once, with nothing taken.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "texts/texts_reader.h"

namespace korvela {
namespace {

// A text as a teacher writes it: the title, then `lines` numbered lines.
std::string text(const std::string& title, int lines = 10, const std::string& stem = "LINE ") {
    // The caller adds a blank line where another text follows, since none is put at the end here.
    // With an empty title the result starts with a bare line end, which callers cut off with
    // substr(1) to get numbered lines alone, to go under a title of their own.
    std::string out = title + "\n";
    // The number keeps the lines of one text different from each other, so a text built here never
    // sets off the report of two identical lines by itself.
    for (int i = 1; i <= lines; ++i) out += stem + std::to_string(i) + "\n";
    return out;
}

// Takes at most 38 bytes: for a longer line the unsigned subtraction would wrap round to a huge
// count and the string constructor would throw. It counts bytes, so it suits plain ASCII lines
// only.
std::string padded(const std::string& line) { return line + std::string(38 - line.size(), ' '); }

TEST(TextsReader, GoodFileGivesTitlesAndLinesPaddedToTheBoardWidth) {
    const TextsReading reading = read_texts("week.txt",
                                            "# this week\n"
                                            "KITCHEN WORDS\n"
                                            "BOWL\nCUP\nFORK\nKETTLE\nKNIFE\nOVEN\nPLATE\nSINK\nSPOON\nTOASTER\n"
                                            "\n" +
                                                text("SECOND"));
    // Stops the test here on a problem, because the checks below index into texts, which would
    // then be empty.
    ASSERT_TRUE(reading.problems.empty());
    ASSERT_EQ(reading.texts.size(), 2u);
    EXPECT_EQ(reading.texts[0].title, "KITCHEN WORDS");
    // Lines are counted from 1, so lines[1] stands right under the title and lines[10] is the
    // last. Titles are compared without padding, lines with it.
    EXPECT_EQ(reading.texts[0].lines[1], padded("BOWL"));
    EXPECT_EQ(reading.texts[0].lines[10], padded("TOASTER"));
    EXPECT_EQ(reading.texts[1].title, "SECOND");
    EXPECT_EQ(reading.texts[1].lines[7], padded("LINE 7"));
}

// What an editor may add around the same two texts changes nothing.
TEST(TextsReader, EditorHabitsReadTheSame) {
    // The two texts have different stems, so a line that landed in the wrong text would show in
    // the comparison below.
    const std::string plain = text("FIRST") + "\n" + text("SECOND", 10, "Row ");
    const TextsReading expected = read_texts("week.txt", plain);
    ASSERT_EQ(expected.texts.size(), 2u);

    std::string crlf;
    // Each line end becomes two characters and every other character is copied as it is, so only
    // the line ends differ from the plain file.
    for (char ch : plain) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    std::string trailing_blanks;
    // The blank line between the two texts gets the blanks and the tab too, so it must still end
    // the first text although it is no longer empty.
    for (char ch : plain) trailing_blanks += ch == '\n' ? std::string(" \t  \n") : std::string(1, ch);
    std::string commented = plain;
    commented.insert(commented.find("LINE 5"), "# a note in the middle of a text\n");

    // Each variant must read exactly like the plain file. Without the last line end, the tenth
    // line of the second text is closed by the end of the bytes alone.
    const std::vector<std::pair<const char*, std::string>> variants = {
        {"byte order mark", "\xEF\xBB\xBF" + plain},
        {"CR LF line ends", crlf},
        {"blanks and tabs at line ends", trailing_blanks},
        {"no line end at the end", plain.substr(0, plain.size() - 1)},
        {"several blank lines and blanks-only lines",
         "\n\n" + text("FIRST") + "\n   \n\t\n" + text("SECOND", 10, "Row ") + "\n\n"},
        {"a comment inside a text", commented},
    };
    for (const auto& [name, bytes] : variants) {
        const TextsReading reading = read_texts("week.txt", bytes);
        EXPECT_TRUE(reading.problems.empty()) << name << ": " << (reading.problems.empty() ? "" : reading.problems[0]);
        // Leaves the test before the loop below could index past the texts that were read.
        ASSERT_EQ(reading.texts.size(), 2u) << name;
        for (int t = 0; t < 2; ++t) {
            EXPECT_EQ(reading.texts[t].title, expected.texts[t].title) << name;
            EXPECT_EQ(reading.texts[t].lines, expected.texts[t].lines) << name;
        }
    }
}

// The other side of each limit is in the fault cases below: a title of 23, a line of 39 and an
// eighth text are refused.
TEST(TextsReader, LimitsAreInclusive) {
    const std::string title(22, 'T');
    const std::string line(38, 'x');
    // The line of full width is the first of the ten, so the loop after it starts at 2.
    std::string file = title + "\n" + line + "\n";
    for (int i = 2; i <= 10; ++i) file += "line " + std::to_string(i) + "\n";
    std::string seven;
    // The blank line after each text is what keeps the seven apart; without it they would read as
    // one text with far too many lines.
    for (int i = 1; i <= 7; ++i) seven += text("TEXT " + std::to_string(i)) + "\n";

    const TextsReading longest = read_texts("week.txt", file);
    ASSERT_TRUE(longest.problems.empty());
    EXPECT_EQ(longest.texts[0].title, title);
    EXPECT_EQ(longest.texts[0].lines[1], line);
    // Every character the font draws, blank to tilde, may stand in a line.
    std::string all_shown;
    // Gathers 94 characters. The blank is not among them and comes in with the number in front of
    // each line below. The loop ends when ch reaches 127, which still fits in a signed char.
    for (char ch = '!'; ch <= '~'; ++ch) all_shown += ch;
    std::string every_char = "ALL\n";
    // The 94 characters are too many for one line of 38, so they are spread in tens over the ten
    // lines a text needs. The last piece starts at 90 and holds only the 4 that remain.
    for (int i = 0; i < 10; ++i)
        every_char += std::to_string(i) + " " + all_shown.substr(std::size_t(i) * 10, 10) + "\n";
    EXPECT_TRUE(read_texts("week.txt", every_char).problems.empty());
    EXPECT_EQ(read_texts("week.txt", seven).texts.size(), 7u);
}

// One faulty file: fault only names the case when a check fails, bytes is the whole file, and
// problems is the full list of messages expected, in order.
struct BadFile {
    const char* fault;
    std::string bytes;
    std::vector<std::string> problems;
};

TEST(TextsReader, EachFaultHasItsMessage) {
    const std::string good = text("GOOD");  // lines 1 to 11
    std::string eight;
    for (int i = 1; i <= 8; ++i) eight += text("TEXT " + std::to_string(i)) + "\n";  // 12 lines each

    // Most cases put the fault under a title T and fill up to ten lines with text("",
    // n).substr(1), so that no wrong line count is reported besides. Columns and lengths count
    // characters, not bytes: 38 x's and one two-byte letter are 39 long. Some literals are split
    // because a hex escape would swallow a following B, D or E as one more digit. The UTF-16 case
    // gives its length of 6, as the string would otherwise end at its first zero byte.
    const std::vector<BadFile> cases = {
        {"a line too long",
         "T\n" + std::string(39, 'x') + "\n" + text("", 9).substr(1),
         {"week.txt:2: the line is 39 characters long; at most 38 fit on the board: shorten it"}},
        {"a title too long",
         text(std::string(23, 'T')),
         {"week.txt:1: the title is 23 characters long; at most 22 fit in the menu: shorten it"}},
        {"nine lines", text("SHORT", 9), {"week.txt:1: the text has 9 lines after its title; it needs exactly 10"}},
        {"a title alone",
         good + "\nLONELY\n",
         {"week.txt:13: the text has 0 lines after its title; it needs exactly 10"}},
        {"eleven lines",
         text("LONG", 11),
         {"week.txt:12: the text has 11 lines after its title; it needs exactly 10 (a blank line ends a text)"}},
        {"two texts run together",
         text("ONE") + text("TWO", 10, "ROW "),
         {"week.txt:12: the text has 21 lines after its title; it needs exactly 10 (a blank line ends a text)"}},
        {"an accented letter",
         "CAF\xC3\x89 WORDS\n" + text("", 10).substr(1),
         {"week.txt:1: \xC3\x89 in column 4 is an accented letter, which the board cannot show: type E instead"}},
        {"an accented letter beyond Latin-1",
         "T\n\xC5\x81\xC3\xB3"
         "DZ\n" +
             text("", 9).substr(1),
         {"week.txt:2: \xC5\x81 in column 1 is an accented letter, which the board cannot show: type it without "
          "the accent (and 1 more character in this line that the board cannot show)"}},
        {"curly quotes, counted",
         "T\nit\xE2\x80\x99s \xE2\x80\x9Cgood\xE2\x80\x9D\n" + text("", 9).substr(1),
         {"week.txt:2: \xE2\x80\x99 in column 3 is a curly quote: type ' instead (and 2 more characters in this line "
          "that the board cannot show)"}},
        {"a curly double quote",
         "T\n\xE2\x80\x9CHI\n" + text("", 9).substr(1),
         {"week.txt:2: \xE2\x80\x9C in column 1 is a curly quote: type \" instead"}},
        {"a long dash, three dots in one, a no-break space",
         "T\nA\xE2\x80\x94"
         "B\nC\xE2\x80\xA6\nD\xC2\xA0"
         "E\n" +
             text("", 7).substr(1),
         {"week.txt:2: \xE2\x80\x94 in column 2 is a long dash: type - instead",
          "week.txt:3: \xE2\x80\xA6 in column 2 is three dots in one: type ... instead",
          "week.txt:4: a no-break space in column 2: type a plain blank instead"}},
        {"a letter of another alphabet",
         "T\n\xD0\xB6\n" + text("", 9).substr(1),
         {"week.txt:2: \xD0\xB6 in column 1 cannot be shown: the board shows only the letters, digits and signs of "
          "an English keyboard"}},
        {"an accent on its own, after its letter",
         "T\nE\xCC\x81\n" + text("", 9).substr(1),
         {"week.txt:2: an invisible character (U+0301) in column 2: delete it"}},
        {"an unshown character in a line too long",
         "T\n" + std::string(38, 'x') + "\xC3\xA9\n" + text("", 9).substr(1),
         {"week.txt:2: \xC3\xA9 in column 39 is an accented letter, which the board cannot show: type e instead",
          "week.txt:2: the line is 39 characters long; at most 38 fit on the board: shorten it"}},
        {"a tab inside a line",
         "T\nONE\tTWO\n" + text("", 9).substr(1),
         {"week.txt:2: a tab in column 4: the board has no tabs; type blanks instead"}},
        {"a control character",
         "T\nBELL\x07\n" + text("", 9).substr(1),
         {"week.txt:2: an invisible character (U+0007) in column 5: delete it"}},
        {"a lone carriage return",
         "T\nA\rB\n" + text("", 9).substr(1),
         {"week.txt:2: an invisible character (U+000D) in column 2: delete it"}},
        {"a byte order mark not at the start",
         "T\n\xEF\xBB\xBFONE\n" + text("", 9).substr(1),
         {"week.txt:2: an invisible character (U+FEFF) in column 1: delete it"}},
        {"Latin-1, not UTF-8",
         "CAF\xC9\n" + text("", 10).substr(1),
         {"week.txt:1: column 4 holds a byte (0xC9, perhaps \xC3\x89 in another encoding) that is not UTF-8: save "
          "the file as UTF-8 (in the editor's Save As, choose the encoding UTF-8)"}},
        {"an overlong form",
         "T\nA\xC0\xAF\n" + text("", 9).substr(1),
         {"week.txt:2: column 2 holds a byte (0xC0, perhaps \xC3\x80 in another encoding) that is not UTF-8: save "
          "the file as UTF-8 (in the editor's Save As, choose the encoding UTF-8)"}},
        {"a surrogate",
         "T\n\xED\xA0\x80\n" + text("", 9).substr(1),
         {"week.txt:2: column 1 holds a byte (0xED, perhaps \xC3\xAD in another encoding) that is not UTF-8: save "
          "the file as UTF-8 (in the editor's Save As, choose the encoding UTF-8)"}},
        {"a sequence cut by the end",
         text("T", 10) + "X\xE2\x82",
         {"week.txt:12: column 2 holds a byte (0xE2, perhaps \xC3\xA2 in another encoding) that is not UTF-8: save "
          "the file as UTF-8 (in the editor's Save As, choose the encoding UTF-8)",
          "week.txt:12: the text has 11 lines after its title; it needs exactly 10 (a blank line ends a text)"}},
        {"a byte below the letters",
         "T\nIT\x92S\n" + text("", 9).substr(1),
         {"week.txt:2: column 3 holds a byte (0x92) that is not UTF-8: save the file as UTF-8 (in the editor's "
          "Save As, choose the encoding UTF-8)"}},
        {"UTF-16",
         std::string("\xFF\xFE"
                     "T\0\n\0",
                     6),
         {"week.txt: saved as UTF-16: save it as UTF-8 (in the editor's Save As, choose the encoding UTF-8)"}},
        {"an eighth text", eight, {"week.txt:85: an eighth text: slots 14 to 20 hold seven texts at most"}},
        {"two identical lines",
         "T\nCAT\nDOG\nCAT\n" + text("", 7).substr(1),
         {"week.txt:4: the same line as line 2; the lines of a text must all differ"}},
        {"identical but for trailing blanks",
         "T\nCAT   \nDOG\nCAT\n" + text("", 7).substr(1),
         {"week.txt:4: the same line as line 2; the lines of a text must all differ"}},
        {"an empty file", "", {"week.txt: holds no text: a text is a title and then its ten lines, in their order"}},
        {"comments and blank lines only",
         "# nothing yet\n\n   \n#\n",
         {"week.txt: holds no text: a text is a title and then its ten lines, in their order"}},
    };
    for (const BadFile& bad : cases) {
        const TextsReading reading = read_texts("week.txt", bad.bytes);
        // Compares the whole list, so a missing, additional or misplaced message fails as well as
        // a wrong wording.
        EXPECT_EQ(reading.problems, bad.problems) << bad.fault;
        EXPECT_TRUE(reading.texts.empty()) << bad.fault;
    }
}

// Every problem in the file at once, in line order, and no text taken even
// from the good parts.
TEST(TextsReader, AllProblemsAtOnceAndNothingHalfLoaded) {
    // The third text has two SAME lines, one of 40 characters and seven more, which makes ten. Its
    // line count is therefore right and only the repeated and the long line are reported.
    const std::string bytes = text("GOOD ONE") + "\n" +                                  // lines 1-11
                              text("BAD ONE", 9) + "\n" +                                // lines 13-22
                              "T\nSAME\nSAME\n" + std::string(40, 'z') + "\n" +          // lines 24-27
                              text("", 7).substr(1) + "\n" + text("GOOD TWO", 10, "x");  // 28-34, 36-46
    // The name holds a directory and a blank, and each message must begin with it unchanged.
    const TextsReading reading = read_texts("dir/my texts.txt", bytes);
    // A repeated line is reported where it comes the second time, 26, and names the first, 25. The
    // parentheses round the vector keep the macro from taking the commas in its list as separators
    // of arguments.
    EXPECT_EQ(reading.problems,
              (std::vector<std::string>{
                  "dir/my texts.txt:13: the text has 9 lines after its title; it needs exactly 10",
                  "dir/my texts.txt:26: the same line as line 25; the lines of a text must all differ",
                  "dir/my texts.txt:27: the line is 40 characters long; at most 38 fit on the board: shorten it",
              }));
    // The first and the last text have no fault, yet they are held back too, so a caller gets
    // either every text or none.
    EXPECT_TRUE(reading.texts.empty());
}

}  // namespace
}  // namespace korvela
