// A fault before the lesson starts is shown on the lesson's screen until a
// key or half a minute on the back-end's clock, saying what is wrong and
// what to tell the teacher, with nothing a terminal would obey.

#include "app/startup_fault.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "backends/headless/headless_backend.h"
#include "support/harness.h"

namespace korvela {
namespace {

// Leaves out the fourth value that the wrapping test sets to true, so row 24 here offers to close
// the program instead of going on to the lesson.
const StartupFault folder_fault{"KORVELA CANNOT START: THE SCORE FILES CANNOT BE KEPT",
                                {"The folder for them, /srv/class, cannot be used: no such folder.",
                                 "It was named by scores-dir in /etc/xdg/korvela/settings."},
                                "THE FOLDER FOR SCORE FILES CANNOT BE USED."};

// A row as read back from the pixels, trailing blanks removed.
std::string row_of(const Screen& screen, int row) {
    std::string text = testing::read_row(screen, row);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // erased and the row reads as "".
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

TEST(StartupFault, TheScreenSaysWhatIsWrongAndWhatToTellTheTeacher) {
    const Screen screen = startup_fault_screen(folder_fault);
    EXPECT_EQ(row_of(screen, 2), " KORVELA CANNOT START: THE SCORE FILES CANNOT BE KEPT");
    EXPECT_EQ(row_of(screen, 4), " The folder for them, /srv/class, cannot be used: no such folder.");
    EXPECT_EQ(row_of(screen, 5), " It was named by scores-dir in /etc/xdg/korvela/settings.");
    EXPECT_EQ(row_of(screen, 20), " TELL THE TEACHER: THE FOLDER FOR SCORE FILES CANNOT BE USED.");
    EXPECT_EQ(row_of(screen, 24), " PRESS A KEY TO CLOSE KORVELA (IT CLOSES BY ITSELF IN 30 SECONDS).");
    // Two colours only, the text lit on the dark ground.
    for (int y = 0; y < screen_height; ++y) {
        // ASSERT rather than EXPECT: the test ends at the first bad pixel instead of reporting
        // thousands.
        for (int x = 0; x < screen_width; ++x) ASSERT_LE(screen.pixel(x, y), 1);
    }
}

TEST(StartupFault, LongTextIsWrappedAtBlanksAndControlCharactersAreEscaped) {
    // 105 characters with no blank to wrap at, so it has to be cut: 78 on one row and the other 27
    // on the next.
    const std::string path = "/srv/" + std::string(100, 'a');
    const StartupFault fault{"A SETTINGS FILE IS NOT RIGHT",
                             {"/etc/xdg/korvela/settings:1: unknown setting 'x\x1b[2J\x9b'; the one setting is "
                              "scores-dir, and this line is long enough to wrap",
                              path},
                             "MEND IT.",
                             true};
    const Screen screen = startup_fault_screen(fault);
    // The width is counted after escaping: this row holds 76 characters, and " is" would make 79,
    // over the 78 that fit. With each control character counted as one, "is" would still have gone
    // on this row.
    EXPECT_EQ(row_of(screen, 4), " /etc/xdg/korvela/settings:1: unknown setting 'x\\x1B[2J\\x9B'; the one setting");
    EXPECT_EQ(row_of(screen, 5), " is scores-dir, and this line is long enough to wrap");
    EXPECT_EQ(row_of(screen, 6), " " + path.substr(0, 78));
    EXPECT_EQ(row_of(screen, 7), " " + path.substr(78));
    // The fault's last value, true, changes the closing line: the lesson follows instead of the
    // end of the program.
    EXPECT_EQ(row_of(screen, 24), " PRESS A KEY TO GO ON TO THE LESSON (IT GOES ON BY ITSELF IN 30 SECONDS).");
    for (int row = 1; row <= grid_rows; ++row) {
        for (int column = 1; column <= grid_columns; ++column) EXPECT_GE(screen.character(row, column), U' ');
    }
}

TEST(StartupFault, ShownUntilAKeyOrThirtySecondsOnTheBackEndsClock) {
    {
        HeadlessBackend backend;
        // With nothing typed the wait runs its full length; false means that nobody asked to
        // leave.
        EXPECT_FALSE(show_startup_fault(backend, folder_fault));
        EXPECT_EQ(backend.elapsed(), std::chrono::seconds(30));
    }
    {
        HeadlessBackend backend;
        backend.type("x");
        EXPECT_FALSE(show_startup_fault(backend, folder_fault));
        EXPECT_EQ(backend.elapsed(), std::chrono::seconds(0));
        // The key is used up by the fault screen, so it does not reach whatever reads keys next.
        EXPECT_TRUE(backend.script_done());
    }
    {
        HeadlessBackend backend;
        backend.request_leave();
        // A request to leave ends the wait at once, and true tells it apart from a key or the time
        // running out.
        EXPECT_TRUE(show_startup_fault(backend, folder_fault));
        EXPECT_EQ(backend.elapsed(), std::chrono::seconds(0));
    }
}

}  // namespace
}  // namespace korvela
