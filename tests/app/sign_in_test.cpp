// The student's sign-in as the student meets it: the two screens, what is
// refused, and what is kept of the answers.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/harness.h"

namespace korvela {
namespace {

using testing::Harness;

using testing::screen_of;

// While the student types, the inverted cell after "? " reads as no glyph.
const std::string login_screen = screen_of({
    {10, " WRITE YOUR LOGIN NAME, PLEASE."},
    {12, "FOR EXAMPLE: TAVRIN.03"},
    {13, "? #"},
});
const std::string section_screen = screen_of({
    {10, " WRITE YOUR SECTION  1  (OPA, OPB ...)"},
    {11, "? #"},
});

// The calls on the harness only queue steps; the callbacks run inside h.run(). The counter is
// compared afterwards because a callback that was never reached would otherwise pass unnoticed.
TEST(SignIn, ShowsTheLoginScreenThenTheSectionScreen) {
    Harness h;
    int checks = 0;
    h.type("S").then([&](Harness& s) {
        ++checks;
        EXPECT_EQ(s.screen_text(), login_screen);
        EXPECT_EQ(s.screen().cursor, (Cell{13, 3}));
    });
    h.line("ANNA").then([&](Harness& s) {
        ++checks;
        EXPECT_EQ(s.screen_text(), section_screen);
        EXPECT_EQ(s.screen().cursor, (Cell{11, 3}));
    });
    h.line("OPB").then([&](Harness& s) {
        ++checks;
        EXPECT_EQ(s.row(1), "          DIRECTIONS");
        EXPECT_EQ(s.backend().tones(), 0);
    });
    h.run();
    EXPECT_EQ(checks, 3);
}

// The same answer is given twice, so the bell count must go from 1 to 2 while the login screen
// stays. The last check, after the run, shows that the good name added no bell.
TEST(SignIn, AnEmptyNameRingsTheBellAndAsksAgain) {
    // Blanks in front are dropped and only what stands before a comma counts.
    for (const char* empty : {"", "   ", "\t ", ",ANNA", " ,X", "\"\""}) {
        Harness h;
        int checks = 0;
        h.type("S").line(empty).then([&](Harness& s) {
            ++checks;
            EXPECT_EQ(s.backend().tones(), 1) << '"' << empty << '"';
            EXPECT_EQ(s.screen_text(), login_screen) << '"' << empty << '"';
        });
        h.line(empty).then([&](Harness& s) {
            ++checks;
            EXPECT_EQ(s.backend().tones(), 2) << '"' << empty << '"';
        });
        h.line("ANNA").then([&](Harness& s) {
            ++checks;
            EXPECT_EQ(s.screen_text(), section_screen) << '"' << empty << '"';
        });
        h.run();
        EXPECT_EQ(checks, 3) << '"' << empty << '"';
        EXPECT_EQ(h.backend().tones(), 2) << '"' << empty << '"';
    }
}

// The cut counts characters, not bytes: nine two-byte umlauts keep eight, which is sixteen bytes.
// Leading blanks go before the cut, while trailing ones stay and count, so "A B C D E" becomes "A
// B C D " with its last blank. Quotes keep a comma in the name.
TEST(SignIn, KeepsTheNameAsTypedCutToEightCharacters) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {"TAVRIN.03", "TAVRIN.0"},
        {"ABCDEFGH", "ABCDEFGH"},
        {"Q", "Q"},
        {"anna", "anna"},
        {"ANNA,B", "ANNA"},
        {"  ANNA", "ANNA"},
        {"ANNA  ", "ANNA  "},
        {"A B C D E", "A B C D "},
        {"\"LEE, J\"", "LEE, J"},
        {"\xC3\x84\xC3\x96\xC3\x9C\xC3\x84\xC3\x96\xC3\x9C\xC3\x84\xC3\x96\xC3\x9C",
         "\xC3\x84\xC3\x96\xC3\x9C\xC3\x84\xC3\x96\xC3\x9C\xC3\x84\xC3\x96"},
    };
    for (const Case& c : cases) {
        Harness h;
        std::string row11;
        // The stop flow shows the stored name beside the score.
        h.type("S").line(c.typed).line("OPB").f10();
        // Should the pause never come, row11 stays empty and the comparison below fails.
        h.when_pause(15000).then([&](Harness& s) { row11 = s.row(11); });
        h.run();
        // Six blanks always follow the name here, so for "ANNA  " the row must show eight, which
        // proves the trailing two were stored.
        EXPECT_EQ(row11, std::string(c.stored) + "      SCORES:  0") << c.typed;
    }
}

// Unlike an empty login name, a bad section rings no bell. Case and trailing blanks count, so
// "OPa" and "OPA " are both refused.
TEST(SignIn, RefusesEverySectionButTheSixCodesSilently) {
    Harness h;
    int refusals = 0;
    h.type("S").line("ANNA");
    for (const char* refused : {"opa", "OPG", "OP", "OPA ", "", "   ", "OPAB", "\"OPA \"", "OPa", "ÖPA"}) {
        // The loop variable is captured by value because the callback runs only in h.run(), after
        // the loop has ended.
        h.line(refused).then([&, refused](Harness& s) {
            ++refusals;
            EXPECT_EQ(s.screen_text(), section_screen) << '"' << refused << '"';
            EXPECT_EQ(s.backend().tones(), 0) << '"' << refused << '"';
        });
    }
    h.line(" OPA").then([](Harness& s) { EXPECT_EQ(s.row(1), "          DIRECTIONS"); });
    h.f10();
    h.run();
    EXPECT_EQ(refusals, 10);
    // Stored without the blank: the score file is named after section A.
    EXPECT_NE(h.score_file("!AANNA.QX1").find("ANNAOPA\r\n"), std::string::npos);
}

// The section's third letter goes into the score file's name ahead of the student's: "OPC" and
// ANNA give "!CANNA.QX1". A comma and what follows it, or quotes around the code, make no
// difference.
TEST(SignIn, AcceptsEachOfTheSixCodes) {
    struct Case {
        const char* typed;
        const char* file;
    };
    const Case cases[] = {
        {"OPA", "!AANNA.QX1"}, {"OPB", "!BANNA.QX1"}, {"OPC", "!CANNA.QX1"},   {"OPD", "!DANNA.QX1"},
        {"OPE", "!EANNA.QX1"}, {"OPF", "!FANNA.QX1"}, {"OPC,X", "!CANNA.QX1"}, {"\"OPD\"", "!DANNA.QX1"},
    };
    for (const Case& c : cases) {
        Harness h;
        bool directions = false;
        h.type("S").line("ANNA").line(c.typed).then(
            [&](Harness& s) { directions = s.row(1) == "          DIRECTIONS"; });
        // The stop flow is what leaves the score file that is looked for after the run.
        h.f10();
        h.run();
        EXPECT_TRUE(directions) << c.typed;
        EXPECT_TRUE(h.score_file_exists(c.file)) << c.typed;
    }
}

}  // namespace
}  // namespace korvela
