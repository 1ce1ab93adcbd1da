#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "backends/headless/headless_backend.h"
#include "backends/stores/folder/folder_store.h"
#include "console/console.h"
#include "console/font.h"
#include "lesson/lesson.h"
#include "record/records.h"

// Runs the whole program on the headless back-end: keys from a script, a
// fixed clock, pauses that take no real time, the score file in a private
// directory.  A scenario reads like what the student does:
//
//     Harness h;
//     h.type("S").line("ANNA").line("OPB").type("Z").f10();
//     h.run();
//     EXPECT_EQ(h.score_file("!BANNA.QX1"), ...);

namespace korvela::testing {

class Harness {
public:
    Harness();
    ~Harness();

    // The script
    Harness& type(std::string_view keys);                // each character one key press
    Harness& line(std::string_view text);                // the characters, then Enter
    Harness& key(int scan_code);                         // a key with no character
    Harness& f10();                                      // the stop key
    Harness& leave();                                    // Ctrl+C / window closed
    Harness& when_row(int row, std::string_view text);   // later items wait until row holds text
    Harness& when_pause(long passes, long after = 0);    // ... until that pause runs
    Harness& then(std::function<void(Harness&)> check);  // runs at the next wait
    // Signs in as name/section and passes the title and directions screens.
    Harness& sign_in(std::string_view name = "ANNA", std::string_view section = "OPB");

    // From here on the score files go through these system calls (a disk
    // that fails, or a slow one), in the same directory.
    void use_file_calls(const FileCalls& calls);
    // From here on the score files and the lesson's progress go to this
    // storage (a platform's record, say).
    void use_store(std::unique_ptr<RecordStore> storage);

    // Runs the program.  Returns the exit status, or nothing when the
    // script ran out while the program waited for a key.
    std::optional<int> run();
    // The same on a lesson the test set up (its kept texts, say) and can look into.
    std::optional<int> run(Lesson& lesson);

    // What the user sees, read back from the pixels through the font; a
    // cell that matches no glyph reads as "#".
    std::string row(int row) const;        // trailing blanks removed
    std::string row_exact(int row) const;  // all 80 cells
    std::string screen_text() const;       // the 25 rows, trailing blanks removed, joined by \n
    bool pixel(int x, int y) const;

    // The score file's bytes (empty when it does not exist).
    std::string score_file(const std::string& name) const;
    bool score_file_exists(const std::string& name) const;
    const std::filesystem::path& directory() const { return directory_; }

    HeadlessBackend& backend() { return backend_; }
    Console& console() { return *console_; }
    // The saves of a step the test runs by itself (save_scores, say); run()
    // keeps its own, as a program does.
    Records& records() { return *records_; }
    RecordStore& store() { return *store_; }
    const Screen& screen() const { return console_->screen(); }

private:
    std::filesystem::path directory_;
    HeadlessBackend backend_;
    std::unique_ptr<Console> console_;
    std::unique_ptr<RecordStore> store_;
    std::unique_ptr<Records> records_;
};

// The text of a screen row read back from its pixels.
// A new empty folder of this test's own under the temporary folder.
std::filesystem::path fresh_directory();

std::string read_row(const Screen& screen, int row);

// The pixels of one text cell, as a glyph.
Glyph cell_pixels(const Screen& screen, int row, int column);

// A whole screen's text (as screen_text gives it) with the given rows
// filled in and every other row empty.
std::string screen_of(const std::map<int, std::string>& rows);

}  // namespace korvela::testing
