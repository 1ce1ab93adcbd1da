// The score file's one encoder and the save of its bytes: the print zones,
// the name on disk, a file replaced whole, and the empty name.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "record/name_judge.h"
#include "record/records.h"
#include "record/score_record.h"
#include "support/harness.h"

namespace korvela {
namespace {

using testing::Harness;

// The iterator does not go into subfolders and passes over the dot entries, so a subfolder counts
// as one entry and the sum is what a plain listing would show.
std::size_t files_in(const std::filesystem::path& directory) {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(directory), std::filesystem::directory_iterator{}));
}

// `save` asks a callback how a name stands. This one ignores both arguments and always answers
// free, so the tests below need no real judging.
Standing free_name(std::string_view, const std::optional<std::string>&) { return {Standing::Kind::free, {}}; }
Standing own_name(std::string_view, const std::optional<std::string>&) { return {Standing::Kind::same_run, {}}; }

TEST(ScoreFileBytes, LineOneFillsEachFieldToTheNextMultipleOf14AndAFullZoneOnOne) {
    struct Case {
        std::string name;
        std::size_t blanks;
    };
    // Each turn adds one character of two bytes, giving 11 characters in 22 bytes. Counted in
    // bytes the padding would be 14 - 22 % 14 = 6; the expected 3 holds only for characters.
    std::string e_acutes;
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
        ScoreRecord record;
        record.file_name = c.name;
        record.date = "03-21-1997";
        record.time = "10:15:00";
        record.names_list = "ANNAOPB";
        const std::string bytes = score_file_bytes(record);
        const std::string line_1 = bytes.substr(0, bytes.find("\r\n"));
        // The same zones run through the rest of the line: the date's 10 characters take 4 blanks
        // and the time's 8 take 6. An exact multiple, such as 14 or 28, gets a whole zone of 14
        // blanks, so fields never touch.
        EXPECT_EQ(line_1, c.name + std::string(c.blanks, ' ') + "03-21-1997    10:15:00      ANNAOPB") << c.name;
        // 22 lines, each ended by CR LF, nothing after the last.
        std::size_t lines = 0;
        // Stepping by 2 goes past the pair just found; without it the search would find the same
        // CR LF for ever.
        for (std::size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
        EXPECT_EQ(lines, 22u) << c.name;
        EXPECT_TRUE(bytes.ends_with(" - \r\n")) << c.name;
    }
}

TEST(ScoreFileDiskName, CapitalisesOnlyTheLettersAToZAndMendsWhatDisksRefuse) {
    struct Case {
        const char* name;
        const char* on_disk;
    };
    const Case cases[] = {
        {"!banna.qx1", "!BANNA.QX1"},   {"!Bmixed1.qx1", "!BMIXED1.QX1"}, {"a/b", "A_B"}, {"../x", ".._X"},
        {"\xC3\xA9z-~", "\xC3\xA9Z-~"}, {"!a?b:c*.qx1", "!A_B_C_.QX1"},
    };
    // The slash in "../x" becomes an underscore, so no typed name can lead out of the folder,
    // while its dots stay. The two bytes of an accented letter pass through unchanged.
    for (const Case& c : cases) EXPECT_EQ(score_file_disk_name(c.name), c.on_disk) << c.name;
}

TEST(SaveOfTheBytes, TakesTheWholeFileInOneCallAndReplacesAnOwnFileWhole) {
    Harness h;
    EXPECT_TRUE(h.records().save(h.console(), "!AOLD.QX1", "OLD CONTENTS", free_name));
    EXPECT_EQ(h.score_file("!AOLD.QX1"), "OLD CONTENTS");  // no end-of-file character
    EXPECT_TRUE(h.records().save(h.console(), "!AOLD.QX1", "NEW", own_name));
    // "NEW" is shorter than "OLD CONTENTS", so a write over the old bytes without truncation would
    // leave a tail here.
    EXPECT_EQ(h.score_file("!AOLD.QX1"), "NEW");
    // One entry means that the replacement left neither a temporary file nor a copy of the old
    // one.
    EXPECT_EQ(files_in(h.directory()), 1u);
    EXPECT_EQ(h.records().saved_location(), (h.directory() / "!AOLD.QX1").string());
}

TEST(SaveOfTheBytes, AnEmptyNameIsError64OnTheScreenAndNothingIsWritten) {
    Harness h;
    try {
        // The callback would call the name free, so the refusal comes from the name being empty
        // and not from a verdict on it.
        h.records().save(h.console(), "", "BYTES", free_name);
        FAIL() << "an empty name was saved";
    } catch (const SaveFailed& failed) {
        EXPECT_EQ(failed.report, "Error 64 empty file name");
    }
    EXPECT_NE(h.screen_text().find("Error 64 empty file name"), std::string::npos);
    // The failed save still counts as unsaved.
    EXPECT_TRUE(h.records().unsaved());
    EXPECT_EQ(h.backend().reports(), "");
    EXPECT_EQ(files_in(h.directory()), 0u);
}

TEST(EarlierFileName, PutsTheSavedDateYearFirstAndTheTimeInCharactersEveryDiskTakes) {
    struct Case {
        const char* first_line;
        const char* earlier;
    };
    const Case cases[] = {
        {"!BANNA.QX1    03-21-2026    10:15:00      ANNAOPB", "!BANNA.2026-03-21.10-15-00.QX1"},
        {"!BANNA.QX1    03-21", "!BANNA.undated.QX1"},
        {"", "!BANNA.undated.QX1"},
    };
    // Month-day-year becomes year-month-day, so names sort by date, and the colons of the time
    // become dashes. A line too short to hold both gives "undated".
    for (const Case& c : cases) EXPECT_EQ(earlier_file_name("!BANNA.QX1", c.first_line), c.earlier) << c.first_line;
    EXPECT_EQ(numbered_name("!BANNA.QX1", 2), "!BANNA-2.QX1");
    // The number goes before the last dot, not the first, so the date and time inside the name
    // stay together.
    EXPECT_EQ(numbered_name("!BANNA.2026-03-21.10-15-00.QX1", 3), "!BANNA.2026-03-21.10-15-00-3.QX1");
}

}  // namespace
}  // namespace korvela
