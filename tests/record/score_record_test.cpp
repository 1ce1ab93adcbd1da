// The score file's one encoder, the name judge and the save of the bytes:
// the print zones, the name on disk, whose file stands under a name, a file
// replaced whole, and the empty name.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "record/name_judge.h"
#include "record/records.h"
#include "record/score_record.h"
#include "support/harness.h"

namespace korvela {
namespace {

using testing::Harness;

// Counts the direct entries of a folder, subfolders included as one each. The folder must exist,
// since the iterator throws otherwise.
std::size_t files_in(const std::filesystem::path& directory) {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(directory), std::filesystem::directory_iterator{}));
}

Standing free_name(std::string_view, const std::optional<std::string>&) { return {Standing::Kind::free, {}}; }
Standing own_name(std::string_view, const std::optional<std::string>&) { return {Standing::Kind::same_run, {}}; }

TEST(ScoreFileBytes, LineOneFillsEachFieldToTheNextMultipleOf14AndAFullZoneOnOne) {
    struct Case {
        std::string name;
        std::size_t blanks;
    };
    // Eleven two-byte characters: 22 bytes but 11 columns, which tells a count of characters (3
    // blanks) from a count of bytes (6 blanks).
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
        // Padding is 14 minus the length modulo 14: a name of 15 gets 13 blanks, and one of 14
        // gets another 14 rather than none.
        EXPECT_EQ(line_1, c.name + std::string(c.blanks, ' ') + "03-21-1997    10:15:00      ANNAOPB") << c.name;
        // 22 lines, each ended by CR LF, nothing after the last.
        std::size_t lines = 0;
        // The search resumes after both characters of the pair, so each line end is counted once.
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
    // Only a to z change case, slashes and the signs ? : * become underscores, and bytes above
    // ASCII are left as they are.
    for (const Case& c : cases) EXPECT_EQ(score_file_disk_name(c.name), c.on_disk) << c.name;
}

TEST(SaveOfTheBytes, TakesTheWholeFileInOneCallAndReplacesAnOwnFileWhole) {
    Harness h;
    EXPECT_TRUE(h.records().save(h.console(), "!AOLD.QX1", "OLD CONTENTS", free_name));
    EXPECT_EQ(h.score_file("!AOLD.QX1"), "OLD CONTENTS");  // no end-of-file character
    // The verdict `same_run` lets the save replace a file that is already there.
    EXPECT_TRUE(h.records().save(h.console(), "!AOLD.QX1", "NEW", own_name));
    EXPECT_EQ(h.score_file("!AOLD.QX1"), "NEW");
    // A temporary file or a kept copy of the old contents would raise this count.
    EXPECT_EQ(files_in(h.directory()), 1u);
    EXPECT_EQ(h.records().saved_location(), (h.directory() / "!AOLD.QX1").string());
}

TEST(SaveOfTheBytes, AnEmptyNameIsError64OnTheScreenAndNothingIsWritten) {
    Harness h;
    try {
        h.records().save(h.console(), "", "BYTES", free_name);
        // Reached only if nothing was thrown; without it a save that accepted the empty name would
        // go on to the later checks with no clear message.
        FAIL() << "an empty name was saved";
    } catch (const SaveFailed& failed) {
        EXPECT_EQ(failed.report, "Error 64 empty file name");
    }
    EXPECT_NE(h.screen_text().find("Error 64 empty file name"), std::string::npos);
    EXPECT_TRUE(h.records().unsaved());
    // The error reaches the screen and the exception, while the backend's reports stay empty.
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
        // Line 1 is anyone's to write: nothing but digits becomes a path.
        {"!BANNA.QX1    03/21/2026    10:15:00      ANNAOPB", "!BANNA.undated.QX1"},
        {"!BANNA.QX1    ../../x/..    10:15:00      ANNAOPB", "!BANNA.undated.QX1"},
        {"!BANNA.QX1    03-21-2026    10:15/00      ANNAOPB", "!BANNA.undated.QX1"},
    };
    // One wrong character anywhere in the date or time makes the whole stamp "undated": in the
    // last case the date is good, but the slash in 10:15/00 spoils both.
    for (const Case& c : cases) EXPECT_EQ(earlier_file_name("!BANNA.QX1", c.first_line), c.earlier) << c.first_line;
    EXPECT_EQ(numbered_name("!BANNA.QX1", 2), "!BANNA-2.QX1");
    EXPECT_EQ(numbered_name("!BANNA.2026-03-21.10-15-00.QX1", 3), "!BANNA.2026-03-21.10-15-00-3.QX1");
    const std::string unforeseen = unguessable_name("!BANNA.QX1");
    // "!BANNA-" has 7 characters and ".QX1" has 4, so a length of 19 leaves 8 for the part that
    // varies.
    EXPECT_TRUE(unforeseen.starts_with("!BANNA-") && unforeseen.ends_with(".QX1") && unforeseen.size() == 19)
        << unforeseen;
    // Two calls for the same name must differ, so the result cannot be derived from the name
    // alone.
    EXPECT_NE(unforeseen, unguessable_name("!BANNA.QX1"));
}

// The judge is bound to the record about to be saved and compares it with the first line found on
// disk. The names field settles whose file it is; date and time then tell another lesson from an
// earlier run.
TEST(NameJudge, TellsFreeHersHerOtherLessonsAndSomeoneElsesNeverThisRunByItsTime) {
    ScoreRecord record;
    record.names_list = "ANNAOPB";
    record.date = "03-21-2026";
    record.time = "11:00:00";
    const NameJudge judge = name_judge(record);
    // Builds a first line with the encoder's spacing: the 10 characters of the name take 4 blanks,
    // and the 8 of the time at the end of `when` take 6.
    const auto line_1 = [](const char* when, const char* names) {
        return std::string("!BANNA.QX1    ") + when + "      " + names;
    };
    struct Case {
        const char* what;
        // No value means that no file is there, while an empty string means a file whose first
        // line gave nothing. The first is free; the second counts as someone else's and so is not
        // taken for a free name.
        std::optional<std::string> first_line;
        Standing::Kind kind;
        const char* earlier_name;
    };
    const Case cases[] = {
        {"nothing there", std::nullopt, Standing::Kind::free, ""},
        // Only the store knows which file is this run's: one of hers with
        // this save's time is another program's of hers.
        {"this save's own time", line_1("03-21-2026    11:00:00", "ANNAOPB"), Standing::Kind::her_other_lesson, ""},
        {"an earlier save's time", line_1("03-21-2026    10:30:00", "ANNAOPB"), Standing::Kind::earlier_run,
         "!BANNA.2026-03-21.10-30-00.QX1"},
        {"an earlier run", line_1("03-20-2026    09:05:00", "ANNAOPB"), Standing::Kind::earlier_run,
         "!BANNA.2026-03-20.09-05-00.QX1"},
        {"a classmate's", line_1("03-21-2026    11:00:00", "ANNAOPA"), Standing::Kind::someone_elses, ""},
        {"no score file", std::string("hello"), Standing::Kind::someone_elses, ""},
        {"something unreadable", std::string(), Standing::Kind::someone_elses, ""},
    };
    for (const Case& c : cases) {
        const Standing standing = judge("!BANNA.QX1", c.first_line);
        EXPECT_EQ(standing.kind, c.kind) << c.what;
        // Only the verdict `earlier_run` brings a name to move the old file to; in the other cases
        // it must be empty.
        EXPECT_EQ(standing.earlier_name, c.earlier_name) << c.what;
    }
}

}  // namespace
}  // namespace korvela
