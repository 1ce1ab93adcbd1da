// The reader held against the writer: files the whole program writes on the
// headless back-end read back to the same student, tries and score; broken
// files each get their own message.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "console/number_text.h"
#include "report/score_file_reader.h"
#include "support/harness.h"
#include "support/lesson_solver.h"
#include "support/score_files.h"

namespace korvela {
namespace {

using testing::Harness;

// A problem is reported as a failure but does not end the test: the caller gets default-built
// scores and its remaining checks still run. A caller that indexes into the result must check the
// size first, as the test of lost CRs does before warnings[0].
StudentScores read_ok(const ScoreFileReading& reading) {
    if (const auto* problem = std::get_if<ReadProblem>(&reading)) {
        ADD_FAILURE() << problem->message();
        return {};
    }
    return std::get<StudentScores>(reading);
}

// One session and what must be read back from its file. disk_name is the name in the directory,
// with its ASCII letters in capitals, while login and section are expected just as typed.
struct WrittenCase {
    const char* what;
    std::function<void(Harness&)> script;
    const char* disk_name;
    bool signed_in;
    const char* login;
    const char* section;
    std::set<int> texts;  // solved from their presentation order
    bool titles;          // the catalogue was loaded
    bool results;         // the menu was drawn
};

Harness& solved(Harness& h, std::initializer_list<int> texts) {
    for (const int text : texts) testing::solve_text(h, text);
    return h;
}

TEST(ScoreFileReader, ReadsBackEveryKindOfFileTheProgramWrites) {
    const WrittenCase cases[] = {
        {"two texts, stop key at the menu",
         [](Harness& h) {
             // F10 comes while the menu waits for a typed line, so the Enter after it is needed to
             // end that line before the stop takes effect.
             testing::when_at_menu(solved(h.sign_in("ANNA", "OPB"), {1, 2})).f10().type("\r");
         },
         "!BANNA.QX1",
         true,
         "ANNA",
         "OPB",
         {1, 2},
         true,
         true},
        {"letter case as typed, stop key in an exercise",
         [](Harness& h) {
             // Text 5 is chosen and left unfinished: in the exercise F10 stops without an Enter,
             // and the file must hold tries for text 13 alone.
             testing::when_at_menu(solved(h.sign_in("anna", "OPC"), {13})).line("5").when_row(18, "CHOOSE").f10();
         },
         "!CANNA.QX1",
         true,
         "anna",
         "OPC",
         {13},
         true,
         true},
        {"ten texts end the lesson",
         [](Harness& h) {
             // No F10 here: the tenth completed text leads to the save by itself. The set of
             // expected texts forgets this order, as only membership and size are compared.
             solved(h.sign_in("LEE", "OPF"), {13, 11, 12, 1, 2, 3, 4, 5, 6, 7});
         },
         "!FLEE.QX1",
         true,
         "LEE",
         "OPF",
         {13, 11, 12, 1, 2, 3, 4, 5, 6, 7},
         true,
         true},
        {"nobody signed in", [](Harness& h) { h.f10(); }, "!.QX1", false, "", "", {}, false, false},
        {"stop key while the login name is typed: not cut",
         [](Harness& h) { h.type("S").type("ABCDEFGHIJ").f10().line("KLM"); },
         "!ABCDE.QX1",
         true,
         "ABCDEFGHIJKLM",
         "",
         {},
         false,
         false},
        {"stop key at the section, not a code",
         [](Harness& h) { h.type("S").line("BEN").type("opa").f10().type("\r"); },
         "!ABEN.QX1",
         true,
         "BEN",
         "opa",
         {},
         false,
         false},
        {"stop key after an empty login name",
         [](Harness& h) { h.type("S").f10().line(""); },
         "!.QX1",
         true,
         "",
         "",
         {},
         false,
         false},
        {"section with a blank after it",
         [](Harness& h) { h.type("S").line("X Y").type("OPA ").f10().type("\r"); },
         "! X Y.QX1",
         true,
         "X Y",
         "OPA ",
         {},
         false,
         false},
        {"stop key on the directions screen",
         [](Harness& h) { h.type("S").line("EVA").line("OPD").f10(); },
         "!DEVA.QX1",
         true,
         "EVA",
         "OPD",
         {},
         false,
         false},
        {"letters beyond ASCII, saved again from the teacher's menu",
         [](Harness& h) {
             // The file name takes five characters of the login, not five bytes: the second letter
             // counts as one though it is two bytes in UTF-8. Only the ASCII letters become
             // capitals on disk, so that letter stays small.
             testing::when_at_menu(solved(h.sign_in("J\xc3\xbcrgen", "OPE"), {3})).f10().type("\r");
             h.when_row(5, "TEACHER'S MENU").line("4").when_row(5, "TEACHER'S MENU");
         },
         "!EJ\xc3\xbcRGE.QX1",
         true,
         "J\xc3\xbcrgen",
         "OPE",
         {3},
         true,
         true},
    };
    // The names on disk follow from login and section: "!", the section's last character, the
    // login's first five, ".QX1". With "X Y" and "OPA " the last character is the blank, which
    // gives "! X Y.QX1". With no section that place is left out, so ABCDEFGHIJKLM gives
    // "!ABCDE.QX1" although the file keeps all 13 letters of the login.
    for (const WrittenCase& c : cases) {
        SCOPED_TRACE(c.what);
        const testing::WrittenFile file = testing::file_from_program(c.script);
        EXPECT_EQ(file.name, c.disk_name);
        const ScoreFileReading reading = read_score_file(file.bytes);
        const StudentScores s = read_ok(reading);
        EXPECT_EQ(s.signed_in, c.signed_in);
        EXPECT_EQ(s.login_name, c.login);
        EXPECT_EQ(s.section_code, c.section);
        EXPECT_EQ(s.record.date, "12-24-2026");
        EXPECT_EQ(s.record.time, "09:05:07");
        // Packs the parsed date into one number, 2026 * 10000 + 12 * 100 + 24 = 20261224, so that
        // month and day swapped would show.
        EXPECT_EQ(s.year * 10000 + s.month * 100 + s.day, 20261224);
        EXPECT_TRUE(s.warnings.empty());
        long score = 0;
        for (int slot = 1; slot <= text_slots; ++slot) {
            const long tries = c.texts.count(slot) ? testing::solution(slot).turns : 0;
            EXPECT_EQ(s.tries[slot], tries) << "text " << slot;
            score += tries;
            // The catalogue fills slots 1 to 13, and those after them stay without a title. Result
            // lines differ: once the menu was drawn each slot has one, even with 0 tries.
            EXPECT_EQ(s.record.titles[slot].empty(), !c.titles || slot > 13) << "text " << slot;
            EXPECT_EQ(s.record.result_lines[slot].empty(), !c.results) << "text " << slot;
        }
        EXPECT_EQ(s.score, score);
        EXPECT_EQ(s.texts_done(), static_cast<int>(c.texts.size()));
        if (c.titles) {
            EXPECT_EQ(s.record.titles[13], "BALLOON");
        }
    }
}

// The example file of two texts, as the program writes it.
std::string good_file() {
    // The lesson is played once, at the first call; each caller gets its own copy to damage.
    static const std::string file =
        testing::file_from_program([](Harness& h) {
            testing::when_at_menu(solved(h.sign_in("ANNA", "OPB"), {1, 2})).f10().type("\r");
        }).bytes;
    return file;
}

// Damages the first place where from stands, and no other. A from that is not found fails the
// test, as the case would otherwise feed the reader an unbroken file.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Every line then ends in a line feed alone. That is uniform, so the reader takes it; a single
// such line among CR LF lines is refused further down.
std::string without_crs(std::string text) {
    std::erase(text, '\r');
    return text;
}

TEST(ScoreFileReader, TakesAFileWhoseCrsWereLostWithAWarning) {
    const StudentScores s = read_ok(read_score_file(without_crs(good_file())));
    EXPECT_EQ(s.login_name, "ANNA");
    EXPECT_EQ(s.tries[1], testing::solution(1).turns);
    ASSERT_EQ(s.warnings.size(), 1u);
    EXPECT_NE(s.warnings[0].find("CRs were lost"), std::string::npos);
}

TEST(ScoreFileReader, ReadsTheRecordTheWriterBuilt) {
    const StudentScores s = read_ok(read_score_file(good_file()));
    EXPECT_EQ(s.record.file_name, "!BANNA.QX1");
    EXPECT_EQ(s.record.names_list, "ANNAOPB");
    // format_number puts a blank before a number that is not negative, so a score of 6 gives
    // "ANNA:  6" with two blanks after the colon.
    EXPECT_EQ(s.record.overall_line, "OVERALL SCORES FOR ANNA: " + format_number(static_cast<double>(s.score)));
    EXPECT_EQ(s.record.titles[1], "LESSON ONE");
    EXPECT_EQ(s.record.result_lines[1], result_line(1, testing::solution(1).turns));
    EXPECT_EQ(s.record.result_lines[20], result_line(20, 0));
}

TEST(ScoreFileReader, TakesNamesThatHoldTheFileNameEnding) {
    // A login name may itself hold ".QX1" and blanks.
    const testing::WrittenFile file =
        testing::file_from_program([](Harness& h) { h.type("S").type(".QX1 Z").f10().type("\r"); });
    const StudentScores s = read_ok(read_score_file(file.bytes));
    EXPECT_EQ(s.login_name, ".QX1 Z");
    // With no section the name is "!", the login's first five characters ".QX1 " and the ending.
    // Taking the first ".QX1" as the end of the file name would cut it to "!.QX1".
    EXPECT_EQ(s.record.file_name, "!.QX1 .QX1");
}

TEST(ScoreFileReader, ReadsTheTeachersTextsInTheLastSlotsWithTheirTitles) {
    // Seven titles fill slots 14 to 20 in order. The last one holds " - ", which also parts a
    // title from its slot number, so the reader may not split at the first one it meets.
    const std::vector<std::string> titles{"MY OWN TEXT", "B", "C", "D", "E", "F", "LAST - BUT NOT LEAST"};
    const testing::WrittenFile file =
        testing::file_from_save_scores("ANNA", "OPB", {{2, 3}, {14, 7}, {20, 12}}, titles);
    const StudentScores s = read_ok(read_score_file(file.bytes));
    EXPECT_EQ(s.record.titles[14], "MY OWN TEXT");
    EXPECT_EQ(s.record.titles[20], "LAST - BUT NOT LEAST");
    EXPECT_EQ(s.tries[2], 3);
    EXPECT_EQ(s.tries[14], 7);
    EXPECT_EQ(s.tries[20], 12);
    EXPECT_EQ(s.score, 22);
    EXPECT_EQ(s.texts_done(), 3);
}

TEST(ScoreFileReader, ReadsAClassmatesFileKeptUnderAnotherName) {
    // anna comes after ANNA of the same section: her file, !BANNA.QX1 in
    // capitals, may not replace ANNA's, so it goes by another name.
    Harness h;
    h.backend().set_local_time(testing::written_at);
    // F10 on the directions screen saves at once; the teacher's 3 then starts the next student's
    // run in the same directory.
    h.type("S").line("ANNA").line("OPB").f10().when_row(5, "TEACHER'S MENU").line("3");
    h.type("S").line("anna").line("OPB").f10().when_row(5, "TEACHER'S MENU");
    h.run();
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(h.directory())) {
        const std::string name = entry.path().filename().string();
        names.insert(name);
        const StudentScores s = read_ok(read_score_file(h.score_file(name)));
        const bool first = name == "!BANNA.QX1";
        EXPECT_EQ(s.login_name, first ? "ANNA" : "anna") << name;
        EXPECT_EQ(s.section_code, "OPB");
        EXPECT_EQ(s.record.file_name, first ? "!BANNA.QX1" : "!Banna.QX1");
    }
    EXPECT_EQ(names, (std::set<std::string>{"!BANNA.QX1", "!BANNA-2.QX1"}));
}

TEST(ScoreFileReader, RefusesBrokenFilesEachWithItsOwnMessage) {
    const std::string good = good_file();
    const std::string line_1 = good.substr(0, good.find('\r'));
    const std::string ones = "LESSON ONE -  1. # OF TRIES TO COMPLETE ORDER:   ";
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    // The short file is cut after the last CR LF but one: the search starts at size - 3, in front
    // of the final pair, and + 2 keeps the pair found, which leaves 21 whole lines. The time is
    // cut at 32 characters: it begins in column 29, so "09:0" is left. The binary sample gives its
    // length, 11, because of its zero bytes, and its literal is split since the E would otherwise
    // belong to the hex escape.
    const Case cases[] = {
        {"empty", "",
         "line 1: the file is empty: its save was cut short (a full disk, a machine switched off) or it was made by "
         "hand"},
        {"short", good.substr(0, good.rfind("\r\n", good.size() - 3) + 2),
         "line 22: the file ends after line 21 of the 22 lines of a score file: it was cut short, perhaps in a copy"},
        {"long", good + "MORE\r\n", "line 23: expected the end of the file after line 22, found more: 'MORE\\x0D'"},
        {"cut in a line", good.substr(0, good.size() - 2),
         "line 22: the file ends in the middle of this line, after ' -  20. # OF TRIES TO COMPLETE ORDER:   ...': it "
         "was cut short, perhaps in a copy"},
        {"huge", good + std::string(100000, 'x'),
         "the file has " + std::to_string(good.size() + 100000) +
             " bytes, far more than any score file (at most 65536): it is no score file"},
        {"binary",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0\n",
                     11),
         "line 1, column 1: the byte 0x7F is a control character, which no score file holds: the file is damaged, or "
         "no score file"},
        {"not UTF-8",
         replaced(good, "ANNAOPB",
                  "ANN\xff"
                  "OPB"),
         "line 1, column 46: the byte 0xFF is not UTF-8, which the lesson always writes: the file was changed after "
         "the lesson saved it (perhaps in an editor)"},
        {"mixed line ends", replaced(good, "LESSON TWO", "LESSON\nTWO"),
         "line 4: this line ends in a line feed alone but line 1 in CR LF: the file was changed after the lesson "
         "saved it (perhaps in an editor)"},
        {"section letter changed in the name", replaced(good, "!BANNA", "!CANNA"),
         "line 1, column 1: expected the file name !BANNA.QX1, made from the login name and section, found "
         "'!CANNA.QX1'"},
        {"name changed in line 2", replaced(good, "FOR ANNA", "FOR ANNE"),
         "line 1, column 43: expected the login name of line 2 ('ANNE') and the section, found 'ANNAOPB'"},
        {"no file name", replaced(good, ".QX1", ".TXT"), "line 1, column 1: expected the file name: "},
        {"date moved", replaced(good, "   12-", "  12-"),
         "line 1, column 11: the columns of line 1 have moved (the date begins in column 15, the time in column 29): "
         "the file was changed after the lesson saved it (perhaps in an editor)"},
        {"month 13", replaced(good, "12-24-2026", "13-24-2026"),
         "line 1, column 15: expected a date that exists (month-day-year), found '13-24-2026'"},
        {"no such day", replaced(good, "12-24-2026", "02-30-2026"),
         "line 1, column 15: expected a date that exists (month-day-year), found '02-30-2026'"},
        {"date written otherwise", replaced(good, "12-24-2026", "2026-12-24"),
         "line 1, column 15: expected the date, month-day-year as 03-21-1997, found '2026-12-24'"},
        {"hour 24", replaced(good, "09:05:07", "24:05:07"),
         "line 1, column 29: expected a time of day (hours:minutes:seconds), found '24:05:07'"},
        {"time cut", good.substr(0, 32) + "\r\n" + good.substr(good.find('\n') + 1),
         "line 1, column 29: expected the time, hours:minutes:seconds as 10:15:00, found "},
        {"blanks after the time", replaced(good, "07      ANNA", "07     ANNA"),
         "line 1, column 37: the columns of line 1 have moved (the date begins in column 15, the time in column 29)"},
        {"line 2 changed", replaced(good, "OVERALL SCORES", "OVERALL SCORE"),
         "line 2, column 1: expected \"OVERALL SCORES FOR \", the login name, \": \" and the score, found "},
        {"score is not a number", replaced(good, "ANNA: ", "ANNA: x"),
         "line 2, column 26: expected the score: a blank and its digits, found "},
        {"negative score", replaced(good, "ANNA:  ", "ANNA: -"),
         "line 2, column 26: expected the score: a blank and its digits, found '-"},
        {"score not the sum", replaced(good, "ANNA:  ", "ANNA:  1"), "line 2, column 26: expected the score "},
        {"tries changed", replaced(good, ones, ones + "1"), "line 2, column 26: expected the score "},
        {"tries not a number", replaced(good, ones, ones + "x"),
         "line 3, column 49: expected the tries of text 1: a blank and its digits, found "},
        {"tries with a leading zero", replaced(good, ones, ones + "0"),
         "line 3, column 49: expected the tries of text 1: a blank and its digits, found "},
        {"wrong slot number", replaced(good, "LESSON ONE -  1.", "LESSON ONE -  2."),
         "line 3: expected the title, then \" -  1. # OF TRIES TO COMPLETE ORDER:  \" and the tries of text 1, or "
         "the title and \" - \" alone, found 'LESSON ONE -  2. # OF TRIES TO COMPLETE ...'"},
        {"nobody, but a names list",
         line_1 + "\r\n\r\n" +
             [] {
                 std::string rest;
                 for (int i = 0; i < 20; ++i) rest += " - \r\n";
                 return rest;
             }(),
         "line 2: expected the overall line of the student named in line 1, found an empty line"},
    };
    std::set<std::string> messages;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScoreFileReading reading = read_score_file(c.bytes);
        // std::get below throws when the reading holds scores, so a broken file that is accepted
        // ends the test here.
        ASSERT_TRUE(std::holds_alternative<ReadProblem>(reading));
        const std::string message = std::get<ReadProblem>(reading).message();
        EXPECT_EQ(message.substr(0, std::string_view(c.message).size()), c.message);
        // Cases may expect the same beginning, as "score not the sum" and "tries changed" do. The
        // full messages must still differ: a duplicate makes the set smaller than the table.
        messages.insert(message);
    }
    EXPECT_EQ(messages.size(), std::size(cases)) << "two broken files with the same message";
}

}  // namespace
}  // namespace korvela
