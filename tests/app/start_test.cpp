// Start-up on the headless back-end: the title and directions screens, the
// stop key before the menu, and a restart that behaves like a first launch.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "console/key_text.h"
#include "support/harness.h"
#include "support/lesson_solver.h"

namespace korvela {
namespace {

using testing::Harness;

using testing::screen_of;

// Copies the screen row by row into one vector, so a picture taken in one callback can be compared
// with the live screen in a later one.
std::vector<std::uint8_t> pixels_of(const Screen& screen) {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < screen_height; ++y)
        pixels.insert(pixels.end(), screen.pixel_row(y), screen.pixel_row(y) + screen_width);
    return pixels;
}

// The box's left line at x 200 falls in column 26, with eight pixels to a cell, so 25 blanks stand
// before it. The right line at x 400 falls in column 51, which makes the edge 26 cells long.
const std::string blanks25(25, ' ');
const std::string box_edge(26, '#');  // cells the box's top or bottom line crosses read as no glyph

TEST(TitleScreen, ShowsTheTitleTheCreditAndThePromptInTheBox) {
    Harness h;
    bool seen = false;
    h.then([&](Harness& s) {
        seen = true;
        const std::string sides = blanks25 + "#" + std::string(24, ' ') + "#";
        std::string text = s.screen_text();
        // Row 7 holds the credit, whose wording is ours to choose: looked at apart.
        const std::string row7 = s.row_exact(7);
        // Index 25 is the box's side and 26 to 28 are blank, so index 29 is column 30, where the
        // credit begins.
        EXPECT_EQ(row7.substr(0, 29), blanks25 + "#   ");
        EXPECT_NE(row7[29], ' ') << "the credit starts in column 30";
        EXPECT_EQ(row7.substr(50), "#" + std::string(29, ' '));
        // Row 7 goes in just as it was read, so this comparison judges the other rows only.
        EXPECT_EQ(text, screen_of({{4, blanks25 + box_edge},
                                   {5, blanks25 + "#KORVELA" + std::string(17, ' ') + "#"},
                                   {6, sides},
                                   {7, s.row(7)},
                                   {8, sides},
                                   {9, blanks25 + box_edge},
                                   {18, std::string(19, ' ') + "PRESS S TO START THE LESSON"}}));
    });
    EXPECT_EQ(h.run(), std::nullopt);
    EXPECT_TRUE(seen);
}

// Both ends of each line belong to the box, so x 200 and 400 and y 25 and 65 are lit.
TEST(TitleScreen, TheBoxIsTheOutlineFrom200_25To400_65) {
    Harness h;
    bool seen = false;
    h.then([&](Harness& s) {
        seen = true;
        // The four corners, then the middle of each side.
        for (const auto& [x, y] :
             {std::pair{200, 25}, {400, 25}, {200, 65}, {400, 65}, {300, 25}, {300, 65}, {200, 45}, {400, 45}}) {
            EXPECT_TRUE(s.pixel(x, y)) << x << "," << y;
        }
        // Just outside each corner along both axes, then just inside each one diagonally.
        for (const auto& [x, y] : {std::pair{199, 25},
                                   {401, 25},
                                   {200, 24},
                                   {400, 24},
                                   {199, 65},
                                   {401, 65},
                                   {200, 66},
                                   {400, 66},
                                   {201, 26},
                                   {399, 64},
                                   {201, 64},
                                   {399, 26}}) {
            EXPECT_FALSE(s.pixel(x, y)) << x << "," << y;
        }
        // Along the lines and just beside them, nothing but the outline.
        const auto on_outline = [](int x, int y) {
            // Gives the expected state of a pixel, lit or not, so one comparison finds both gaps
            // and strays. (200, 45) is on a side and true; (201, 26) is inside and false.
            const bool across = (y == 25 || y == 65) && x >= 200 && x <= 400;
            const bool down = (x == 200 || x == 400) && y >= 25 && y <= 65;
            return across || down;
        };
        // Both strips run ten pixels past the corners, so a line drawn too long is caught as well.
        for (int x = 190; x <= 410; ++x) {
            for (int y : {24, 25, 26, 64, 65, 66}) EXPECT_EQ(s.pixel(x, y), on_outline(x, y)) << x << "," << y;
        }
        for (int y = 15; y <= 75; ++y) {
            for (int x : {199, 200, 201, 399, 400, 401}) EXPECT_EQ(s.pixel(x, y), on_outline(x, y)) << x << "," << y;
        }
    });
    h.run();
    EXPECT_TRUE(seen);
}

// The picture is taken before the keys and compared after them, so a key that changed even one
// pixel would show. The capital S at the end proves that the title screen was still waiting.
TEST(TitleScreen, IgnoresEveryKeyButCapitalS) {
    Harness h;
    std::vector<std::uint8_t> title;
    h.then([&](Harness& s) { title = pixels_of(s.screen()); });
    h.type("s").type("x").type("Z").type("\r").type(" ").type("\x1b").type("\b");
    h.key(scan::f1).key(67).key(scan::up).key(scan::left).key(scan::f12);
    h.then([&](Harness& s) {
        EXPECT_EQ(pixels_of(s.screen()), title);
        EXPECT_EQ(s.backend().tones(), 0);
    });
    h.type("S").then([](Harness& s) { EXPECT_EQ(s.row(10), " WRITE YOUR LOGIN NAME, PLEASE."); });
    h.run();
    // An empty vector would mean that the first callback never ran.
    EXPECT_FALSE(title.empty());
    EXPECT_TRUE(h.backend().script_done());
}

const std::map<int, std::string> directions_rows{
    {1, "          DIRECTIONS"},
    {4, " PUT THE LINES IN THE CORRECT ORDER."},
    {7, " FOR A PARAGRAPH, THE ORDER IS CORRECT  STORY ORDER."},
    {10, "FOR A LIST OF WORDS, THE ORDER IS CORRECT ALPHABETICAL ORDER."},
    {21, "PRESS Z TO CONTINUE."},
};

// Only the capital Z leaves this screen; the small z and the S that started the lesson are among
// the keys that must change nothing.
TEST(DirectionsScreen, ShowsTheDirectionsAndWaitsForCapitalZ) {
    Harness h;
    int checks = 0;
    h.type("S").line("ANNA").line("OPB");
    h.then([&](Harness& s) {
        ++checks;
        EXPECT_EQ(s.screen_text(), screen_of(directions_rows));
        // A Cell is row, then column: the cursor waits at the start of the row below the prompt.
        EXPECT_EQ(s.screen().cursor, (Cell{22, 1}));
    });
    h.type("z").type("S").type("\r").type("Q").key(scan::f1).key(scan::down);
    h.then([&](Harness& s) {
        ++checks;
        EXPECT_EQ(s.screen_text(), screen_of(directions_rows));
    });
    h.type("Z").then([&](Harness& s) {
        ++checks;
        EXPECT_NE(s.row(1), "          DIRECTIONS");  // the menu took over
        EXPECT_EQ(s.backend().tones(), 0);
    });
    h.run();
    EXPECT_EQ(checks, 3);
}

// The summary of the stop flow, looked at during its first pause.
struct Summary {
    std::string row7;
    std::string row10;
    std::string row11;
    // Not a possible count, so a summary that was never taken cannot pass for one without bells.
    int tones = -1;
};

// The callback keeps a reference to the summary and fills it during h.run(), so the summary must
// live until then and be read only afterwards. The harness is returned so that more steps can be
// chained on.
Harness& watch_summary(Harness& h, Summary& summary) {
    return h.when_pause(15000).then([&summary](Harness& s) {
        // Twenty-seven is the length of "STOPPED AFTER  0 PARAGRAPHS"; whatever else stands in the
        // row is left out.
        summary = {s.row_exact(7).substr(0, 27), s.row(10), s.row(11), s.backend().tones()};
    });
}

// With no section and no name stored, the score file's name shrinks to "!.QX1" and the row for the
// student stays empty.
TEST(StopKeyAtStartUp, OnTheTitleScreenStopsWithNobodySignedIn) {
    Harness h;
    Summary summary;
    watch_summary(h.f10(), summary);
    EXPECT_EQ(h.run(), std::nullopt);  // the teacher's menu waits
    EXPECT_EQ(summary.row7, "STOPPED AFTER  0 PARAGRAPHS");
    EXPECT_EQ(summary.row10, "SCORES");
    EXPECT_EQ(summary.row11, "");
    EXPECT_TRUE(h.score_file_exists("!.QX1"));
}

// The press is acted on only when Enter stores the line. The name then skips the usual cut to
// eight characters: all twelve of "TAVRIN.03XYZ" reach the summary.
TEST(StopKeyAtStartUp, WhileTheLoginNameIsTypedWaitsForEnterAndKeepsTheWholeName) {
    Harness h;
    Summary summary;
    h.type("S").type("TAVRIN").f10().type(".03XYZ");
    std::string typing;
    // Read before Enter is sent, while the line is still open.
    h.then([&](Harness& s) { typing = s.row(13); });
    watch_summary(h.type("\r"), summary);
    h.run();
    EXPECT_EQ(typing, "? TAVRIN.03XYZ#");  // the typing went on after the press
    EXPECT_EQ(summary.row7, "STOPPED AFTER  0 PARAGRAPHS");
    EXPECT_EQ(summary.row11, "TAVRIN.03XYZ      SCORES:  0");
}

// Without the stop key an empty name rings the bell and is asked for again. Here the stop comes
// first, so the name is stored empty and the summary follows.
TEST(StopKeyAtStartUp, AnEmptyNameStoredBeforeTheStopRingsNoBell) {
    Harness h;
    Summary summary;
    watch_summary(h.type("S").f10().line(""), summary);
    h.run();
    EXPECT_EQ(summary.row11, "      SCORES:  0");
    EXPECT_EQ(summary.tones, 0);
    EXPECT_EQ(h.backend().tones(), 0);
}

// The two parts join to "OPG", a section that is refused in a normal sign-in. After the stop key
// it is stored all the same, and its G goes into the file name.
TEST(StopKeyAtStartUp, WhileTheSectionIsTypedStoresItUntested) {
    Harness h;
    h.type("S").line("ANNA").type("OP").f10().line("G");
    h.run();
    EXPECT_TRUE(h.score_file_exists("!GANNA.QX1"));
}

// The summary shows the name as typed, in small letters, while the score file's name has it in
// capitals.
TEST(StopKeyAtStartUp, OnTheDirectionsScreenShowsTheSignedInStudent) {
    Harness h;
    Summary summary;
    watch_summary(h.type("S").line("anna").line("OPE").f10(), summary);
    h.run();
    EXPECT_EQ(summary.row7, "STOPPED AFTER  0 PARAGRAPHS");
    EXPECT_EQ(summary.row11, "anna      SCORES:  0");
    EXPECT_TRUE(h.score_file_exists("!EANNA.QX1"));
}

// What a student meets from the title screen to the stop: every screen as
// pixels, cursor and pen.
struct Snapshot {
    std::vector<std::uint8_t> pixels;
    Cell cursor{1, 1};
    long long pen_x = 0;
    long long pen_y = 0;
    int pen_colour = 0;
    // Compares every member, so a field added to the snapshot is compared too without further
    // work.
    bool operator==(const Snapshot&) const = default;
};

// One sign-in as watch_a_sign_in records it: six screens and the summary at the stop.
struct Session {
    std::vector<Snapshot> screens;
    Summary summary;
};

// Queues one fixed sign-in with an empty name and a refused section in it. The six snapshots are
// the title, the login screen, the login screen after the empty name, the section screen, the same
// after "opc", and the directions. The session must outlive h.run(), which fills it.
void watch_a_sign_in(Harness& h, Session& run) {
    const auto snap = [&run](Harness& s) {
        const Screen& screen = s.screen();
        run.screens.push_back({pixels_of(screen), screen.cursor, screen.pen_x, screen.pen_y, screen.pen_colour});
    };
    // Waits for the title's prompt rather than for the next stop for input, as on a restart the
    // lesson must first get back there from the teacher's menu.
    h.when_row(18, "PRESS S TO START THE LESSON").then(snap);
    h.type("S").then(snap).line("").then(snap).line("BOB").then(snap).line("opc").then(snap).line("OPC").then(snap);
    watch_summary(h.f10(), run.summary);
}

// The first launch gives the reference; a second harness then runs the same sign-in after one and
// after two restarts.
TEST(Restart, IsIndistinguishableFromAFirstLaunch) {
    Session first;
    Harness fresh;
    watch_a_sign_in(fresh, first);
    fresh.run();
    ASSERT_EQ(first.screens.size(), 6u);
    EXPECT_EQ(first.summary.row11, "BOB      SCORES:  0");
    // The one bell is for the empty name; the refused "opc" is silent.
    EXPECT_EQ(first.summary.tones, 1);

    // Signed in as someone else and stopped, then run again, twice over.
    Session second;
    Session third;
    Harness h;
    // The 3 at the teacher's menu runs the lesson again. ANNA's run rings no bell, so it leaves
    // the count at zero for the runs that follow.
    h.type("S").line("ANNA").line("OPB").f10().line("3");
    watch_a_sign_in(h, second);
    h.line("3");
    watch_a_sign_in(h, third);
    h.run();
    // Equal sizes are required first, since the loop uses one index for all three lists.
    ASSERT_EQ(second.screens.size(), 6u);
    ASSERT_EQ(third.screens.size(), 6u);
    for (std::size_t i = 0; i < first.screens.size(); ++i) {
        EXPECT_TRUE(second.screens[i] == first.screens[i]) << "screen " << i << " after one restart";
        EXPECT_TRUE(third.screens[i] == first.screens[i]) << "screen " << i << " after two restarts";
    }
    // The stop key is armed again, the student table holds the new student
    // only and the bell count goes on from the earlier runs.
    EXPECT_EQ(second.summary.row7, "STOPPED AFTER  0 PARAGRAPHS");
    EXPECT_EQ(second.summary.row11, "BOB      SCORES:  0");
    EXPECT_EQ(second.summary.row10, "SCORES");
    EXPECT_EQ(third.summary.row11, "BOB      SCORES:  0");
    // One bell from each of BOB's two runs.
    EXPECT_EQ(third.summary.tones, 2);
    EXPECT_TRUE(h.score_file_exists("!BANNA.QX1"));
    EXPECT_TRUE(h.score_file_exists("!CBOB.QX1"));
}

// Two texts are solved before the restart, so that both the count in the summary and the marks in
// the menu have something to forget.
TEST(Restart, ForgetsTheTextsDoneInTheEarlierRun) {
    Harness h;
    Summary before;
    Summary after;
    std::string slot1_after;
    std::string slot5_after;
    std::string confirmation;
    const std::string menu_prompt = "INPUT THE NUMBER OF THE TEXT YOU WANT.";
    h.sign_in("ANNA", "OPB");
    testing::solve_text(h, 1);
    testing::solve_text(h, 5);
    watch_summary(h.when_row(21, menu_prompt).f10().line(""), before);  // taken once the entry is stored
    h.line("3").sign_in("BOB", "OPC");
    h.when_row(21, menu_prompt).then([&](Harness& s) {
        // Columns 50 to 52 hold the text's mark. Text 1 is in row 2 and text 5 in row 6, one row
        // below their numbers.
        slot1_after = s.row_exact(2).substr(49, 3);
        slot5_after = s.row_exact(6).substr(49, 3);
    });
    // Text 1 may be chosen again; the stop key is live during its pause.
    h.line("1").when_pause(30000).then([&](Harness& s) { confirmation = s.row(25); });
    // The stop comes during the 30000 pause, and the summary is read at the later pause of 15000.
    watch_summary(h.f10(), after);
    h.run();
    EXPECT_EQ(before.row7, "STOPPED AFTER  2 PARAGRAPHS");
    EXPECT_EQ(slot1_after, " 0 ");
    EXPECT_EQ(slot5_after, " 0 ");
    EXPECT_EQ(confirmation, "YOU CHOSE TEXT NUMBER  1");
    // Text 1 was chosen again but not solved, so it does not count.
    EXPECT_EQ(after.row7, "STOPPED AFTER  0 PARAGRAPHS");
    EXPECT_EQ(after.row11, "BOB      SCORES:  0");
}

}  // namespace
}  // namespace korvela
