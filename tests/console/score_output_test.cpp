// The score-file operations, checked on disk between the calls.  The file
// is written under a hidden temporary name and takes its own at the close.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "console/control.h"
#include "support/harness.h"

namespace korvela {
namespace {

using testing::Harness;

// Counts hidden files too, so a count of one after a close shows that the temporary name is gone.
std::size_t files_in(const std::filesystem::path& directory) {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(directory), std::filesystem::directory_iterator{}));
}

// The one hidden file being written, as it stands on disk now.
std::string being_written(const Harness& h) {
    std::string bytes;
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator(h.directory())) {
        const std::string name = entry.path().filename().string();
        if (name.front() != '.') continue;
        ++found;
        bytes = h.score_file(name);
    }
    // Without this count a missing file would look like an empty one, as both give "". EXPECT is
    // needed because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(found, 1);
    return bytes;
}

// The blanks come to 14 minus the columns used modulo 14: 15 columns leave 14 - 1 = 13, while 0,
// 14 and 28 leave a whole 14.
TEST(NextZone, FillsToTheNextMultipleOf14AndAFullZoneOnOne) {
    struct Case {
        std::string field;
        std::size_t blanks;
    };
    std::string e_acutes;
    // Eleven characters of two bytes each. Counting the 22 bytes would give 6 blanks, so the
    // expected 3 tells the two ways apart.
    for (int i = 0; i < 11; ++i) e_acutes += "\xC3\xA9";
    const Case cases[] = {
        {"", 14},
        {"ABCDEFGHIJK", 3},
        {std::string(13, 'X'), 1},
        {std::string(14, 'X'), 14},
        {std::string(15, 'X'), 13},
        {std::string(28, 'X'), 14},
        {e_acutes, 3},  // columns count characters, not bytes
    };
    for (const Case& c : cases) {
        Harness h;
        h.console().open_score_file("Z.QX1");
        h.console().write_field(c.field);
        h.console().next_zone();
        h.console().close_score_file();
        EXPECT_EQ(h.score_file("Z.QX1"), c.field + std::string(c.blanks, ' ')) << c.field;
    }
}

TEST(ScoreFileOutput, EveryCallIsOnDiskBeforeItReturns) {
    Harness h;
    Console& c = h.console();
    const auto on_disk = [&] { return being_written(h); };
    c.open_score_file("S.QX1");
    // The final name must not exist yet, so a half-written file does not show under it.
    EXPECT_FALSE(h.score_file_exists("S.QX1"));
    EXPECT_EQ(on_disk(), "");
    c.next_zone();
    EXPECT_EQ(on_disk(), std::string(14, ' '));
    c.next_zone();
    EXPECT_EQ(on_disk(), std::string(28, ' '));
    c.write_field("AB");
    EXPECT_EQ(on_disk(), std::string(28, ' ') + "AB");
    c.next_zone();
    // AB ends at column 30, two into the third zone, so 12 blanks bring the line to 42.
    EXPECT_EQ(on_disk(), std::string(28, ' ') + "AB" + std::string(12, ' '));
    c.end_record();
    const std::string first_record = std::string(28, ' ') + "AB" + std::string(12, ' ') + "\r\n";
    EXPECT_EQ(on_disk(), first_record);
    c.next_zone();  // a record end starts the columns again
    EXPECT_EQ(on_disk(), first_record + std::string(14, ' '));
    c.end_record();
    c.end_record();
    const std::string all = first_record + std::string(14, ' ') + "\r\n\r\n";
    EXPECT_EQ(on_disk(), all);
    c.close_score_file();
    EXPECT_EQ(h.score_file("S.QX1"), all);  // no end-of-file character
    EXPECT_EQ(files_in(h.directory()), 1u);
}

// A slash becomes an underscore, which keeps "../x" inside the directory as ".._X". The bytes of
// the accented letter pass through unchanged.
TEST(OpenScoreFile, CapitalisesOnlyTheLettersAToZOfTheNameOnDisk) {
    struct Case {
        const char* name;
        const char* on_disk;
    };
    const Case cases[] = {
        {"!banna.qx1", "!BANNA.QX1"},   {"!Bmixed1.qx1", "!BMIXED1.QX1"}, {"a/b", "A_B"}, {"../x", ".._X"},
        {"\xC3\xA9z-~", "\xC3\xA9Z-~"},
    };
    for (const Case& c : cases) {
        Harness h;
        h.console().open_score_file(c.name);
        h.console().write_field(c.name);  // what is written keeps its case
        h.console().close_score_file();
        EXPECT_EQ(h.score_file(c.on_disk), c.name) << c.name;
        EXPECT_EQ(files_in(h.directory()), 1u) << c.name;
    }
}

TEST(OpenScoreFile, ReplacesAFileThatExistsWholeAtTheClose) {
    Harness h;
    h.console().open_score_file("!AOLD.QX1");
    h.console().write_field("OLD CONTENTS");
    h.console().close_score_file();
    // Differs from the first name in case alone; both map to !AOLD.QX1, so this open targets the
    // same file.
    h.console().open_score_file("!aold.qx1");
    h.console().write_field("NEW");
    // Until the close the new text stands under the hidden name and the old file stays readable.
    EXPECT_EQ(h.score_file("!AOLD.QX1"), "OLD CONTENTS");
    h.console().close_score_file();
    EXPECT_EQ(h.score_file("!AOLD.QX1"), "NEW");
    EXPECT_EQ(files_in(h.directory()), 1u);
}

TEST(OpenScoreFile, AnEmptyNameIsError64) {
    Harness h;
    try {
        h.console().open_score_file("");
        FAIL() << "an empty name was opened";
    } catch (const ScoreFileFailed& failed) {
        EXPECT_EQ(failed.report, "Error 64 empty file name");
    }
    // The failure travels in the exception alone: nothing is reported to the backend and no hidden
    // file is left behind.
    EXPECT_EQ(h.backend().reports(), "");
    EXPECT_EQ(files_in(h.directory()), 0u);
}

}  // namespace
}  // namespace korvela
