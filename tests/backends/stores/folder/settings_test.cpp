// The room's settings: where the files are, what they may say, what keeps
// one from being read, and which rule picks the score folder when several
// name one.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "backends/stores/folder/settings.h"

#include "support/harness.h"
#include "support/normal_user.h"

namespace korvela {
namespace {

namespace fs = std::filesystem;

// Exercises the reading of settings files on real files, and the choice of a score folder on
// values built by hand. Each file test gets a fresh directory, plants files in it with put(), and
// compares the Settings it reads back: the values, the file they came from, and the problems
// found. A bad line or an unreadable file is expected as text in the problems list, with the
// setting left unset. The last test touches no file and hands ready-made Settings to the choosing
// function.
class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override { root = testing::fresh_directory(); }
    void TearDown() override { fs::remove_all(root); }
    // The file's name carries its own subfolder, so the parent is made first. The temporary stream
    // closes at the end of its statement, so the text is on disk before the path is returned. A
    // second put() into the same folder replaces the earlier text.
    fs::path put(const fs::path& config_dir, const std::string& text) const {
        const fs::path file = config_dir / settings_file_name;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
        return file;
    }
    fs::path root;
};

TEST_F(SettingsFiles, WhereTheyAre) {
    // An absolute configuration folder wins over the home folder, and a relative one is ignored as
    // if it were unset. With neither to go on, the path is empty.
    EXPECT_EQ(user_settings_file("/home/anna", ""), "/home/anna/.config/korvela/settings");
    EXPECT_EQ(user_settings_file("/home/anna", "/cfg"), "/cfg/korvela/settings");
    EXPECT_EQ(user_settings_file("/home/anna", "relative"), "/home/anna/.config/korvela/settings");
    EXPECT_EQ(user_settings_file("", ""), fs::path());
    using Paths = std::vector<fs::path>;
    EXPECT_EQ(system_settings_files(""), (Paths{"/etc/xdg/korvela/settings"}));
    // Relative and empty entries of the colon-separated list drop out, the order of the rest is
    // kept, and a trailing slash is not doubled.
    EXPECT_EQ(system_settings_files("/a:relative::/b/"), (Paths{"/a/korvela/settings", "/b/korvela/settings"}));
}

TEST_F(SettingsFiles, WhatAFileMaySay) {
    struct Case {
        std::string text;
        std::optional<std::string> scores_dir;
        std::string problem;  // the first, after "FILE:LINE: "
    };
    const std::string folder = (root / "etc").string();
    // A value keeps its trailing slash but loses its quotes, ~ becomes the home folder passed in,
    // and a relative folder is taken from the settings file's own folder. Of two lines for the
    // same setting the later one wins.
    const Case cases[] = {
        {"scores-dir = /srv/class\n", "/srv/class", ""},
        {"# the room's folder\n\n  scores-dir=/srv/class/  \n", "/srv/class/", ""},
        {"scores-dir = \"/srv/my class\"\n", "/srv/my class", ""},
        {"scores-dir = ~/scores\n", "/home/anna/scores", ""},
        {"scores-dir = shared\n", folder + "/korvela/shared", ""},
        {"scores-dir = /a\nscores-dir = /b\n", "/b", ""},
        {"scores_dir = /srv/class\n", std::nullopt,
         "1: unknown setting 'scores_dir'; the settings are scores-dir, lrs-endpoint, lrs-credentials and "
         "lrs-homepage"},
        {"scores-dir /srv/class\n", std::nullopt, "1: expected NAME = VALUE, such as scores-dir = /srv/class"},
        {"scores-dir =\n", std::nullopt, "1: scores-dir needs a folder"},
    };
    for (const Case& c : cases) {
        // Every case overwrites the same path, so nothing of the case before can leak into this
        // one.
        const fs::path file = put(folder, c.text);
        const Settings settings = read_settings_file(file, "/home/anna");
        EXPECT_EQ(settings.scores_dir, c.scores_dir) << c.text;
        if (c.problem.empty()) {
            EXPECT_TRUE(settings.problems.empty()) << c.text;
            // This holds in this branch because each case without a problem also names a folder.
            EXPECT_EQ(settings.scores_dir_from, file);
        } else {
            // An assertion rather than an expectation, since the next line would read past the end
            // of an empty list.
            ASSERT_EQ(settings.problems.size(), 1u) << c.text;
            EXPECT_EQ(settings.problems[0], file.string() + ":" + c.problem) << c.text;
        }
    }
    // Settings files are optional: a missing one gives no folder and no problem either.
    EXPECT_FALSE(read_settings_file(root / "missing", "").scores_dir);
    EXPECT_TRUE(read_settings_file(root / "missing", "").problems.empty());
}

TEST_F(SettingsFiles, ALearningRecordStoreIsNamedByThreeLines) {
    const std::string folder = (root / "etc").string();
    const fs::path file = put(folder,
                              "lrs-endpoint = https://lrs.example.org/xapi/\n"
                              "lrs-credentials = lrs-key\n"
                              "lrs-homepage = \"https://school.example.org\"\n");
    Settings settings = read_settings_file(file, "/home/anna");
    EXPECT_TRUE(settings.problems.empty());
    EXPECT_EQ(settings.lrs_endpoint, "https://lrs.example.org/xapi/");
    EXPECT_EQ(settings.lrs_credentials, folder + "/korvela/lrs-key");  // beside the settings file
    EXPECT_EQ(settings.lrs_home_page, "https://school.example.org");
    EXPECT_FALSE(settings.scores_dir);
    // put() has replaced the three lines by this one, and ~ is resolved for credentials just as it
    // is for the score folder.
    EXPECT_EQ(read_settings_file(put(folder, "lrs-credentials = ~/.lrs\n"), "/home/anna").lrs_credentials,
              "/home/anna/.lrs");
    // Both lines fail here, the second because the home folder passed in is empty. A bad line does
    // not end the reading, so two problems come back, in the order of the lines.
    settings = read_settings_file(put(folder, "lrs-endpoint =\nlrs-credentials = ~/.lrs\n"), "");
    EXPECT_EQ(settings.problems,
              (std::vector<std::string>{file.string() + ":1: lrs-endpoint needs a value",
                                        file.string() + ":2: lrs-credentials begins with ~ but HOME is not set"}));
    EXPECT_FALSE(settings.lrs_endpoint || settings.lrs_credentials);

    // Each line from the system's most important file that has it.
    put(root / "site", "lrs-homepage = https://site.example.org\n");
    put(root / "vendor",
        "lrs-endpoint = https://vendor.example.org/xapi/\nlrs-homepage = https://vendor.example.org\n");
    // The files are merged setting by setting, not file by file: the site's home page hides the
    // vendor's, while the endpoint, which the site leaves out, still comes from the vendor.
    const Settings system = read_system_settings((root / "site").string() + ":" + (root / "vendor").string(), "");
    EXPECT_EQ(system.lrs_home_page, "https://site.example.org");
    EXPECT_EQ(system.lrs_endpoint, "https://vendor.example.org/xapi/");
}

// Whatever stands where a settings file belongs, reading it neither hangs
// nor fills the memory, and what keeps it from being read is said, with
// nothing in it that a terminal would take for a command.
TEST_F(SettingsFiles, WhatCannotBeReadIsSaidAndNothingWaitsOrGrows) {
    const fs::path file = root / "etc" / settings_file_name;
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::optional<std::string> scores_dir;
        // The check below adds only the colon, so a problem with the whole file begins with a
        // space here and a line's problem begins with its number.
        std::string problem;  // after "FILE: " (or after "FILE:" for a line's problem)
    };
    const auto write = [&](const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; };
    // The mark at the start and the carriage return vanish from the first case's value. The file
    // that is too large opens with a good line, yet nothing is taken from it. Control bytes come
    // back spelled out, so byte 1B is shown as the four characters \x1B.
    const Case cases[] = {
        {"a byte-order mark", [&] { write("\xEF\xBB\xBFscores-dir = /srv/class\r\n"); }, "/srv/class", ""},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }, std::nullopt,
         " is a pipe, not a settings file; it was not read"},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); }, std::nullopt,
         " is a device, not a settings file; it was not read"},
        {"a folder", [&] { fs::create_directory(file); }, std::nullopt,
         " is a folder, not a settings file; it was not read"},
        {"a loop of links",
         [&] { fs::create_symlink(file.string() + ".2", file), fs::create_symlink(file, file.string() + ".2"); },
         std::nullopt, " its links make a loop, so it cannot be read"},
        {"far too large", [&] { write("scores-dir = /srv/class\n" + std::string(100 * 1024, '#')); }, std::nullopt,
         " is larger than 64 KB, far more than settings take; it was not read"},
        {"control characters", [&] { write("\x1b]0;owned\x07scores\x9b-dir = /srv\n"); }, std::nullopt,
         "1: unknown setting '\\x1B]0;owned\\x07scores\\x9B-dir'; the settings are scores-dir, lrs-endpoint, "
         "lrs-credentials and lrs-homepage"},
        {"C1 controls and a mark inside a line", [&] { write("x\xC2\x9B\xEF\xBB\xBF = 1\n"); }, std::nullopt,
         "1: unknown setting 'x\\xC2\\x9B\\xEF\\xBB\\xBF'; the settings are scores-dir, lrs-endpoint, lrs-credentials "
         "and lrs-homepage"},
    };
    for (const Case& c : cases) {
        // An assertion that fails inside plant() leaves only that lambda and the loop goes on, so
        // the trace tells which case the later failures belong to.
        SCOPED_TRACE(c.what);
        // Made anew in each round, because the end of the round before removed it.
        fs::create_directories(file.parent_path());
        c.plant();
        const Settings settings = read_settings_file(file, "/home/anna");
        EXPECT_EQ(settings.scores_dir, c.scores_dir);
        if (c.problem.empty()) {
            EXPECT_TRUE(settings.problems.empty());
        } else {
            ASSERT_EQ(settings.problems.size(), 1u);
            EXPECT_EQ(settings.problems[0], file.string() + ":" + c.problem);
        }
        // The pipe, link or folder has to go before the next case can put something else at the
        // same path. A link is removed itself and not followed, so /dev/zero is untouched.
        fs::remove_all(file.parent_path());
    }
}

// As a student would meet it: a file of the room's that she may not read.
TEST_F(SettingsFiles, AnUnreadableFileIsSaid) {
    const fs::path file = put(root / "etc", "scores-dir = /srv/class\n");
    // Only the owner may read it now, which shuts out nobody when the test runs as root.
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    // Others must be able to pass through the directory, so that the refusal comes from the file's
    // own mode.
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    std::string said;
    if (geteuid() == 0) {
        // Root reads every file: the student's view comes from a child that
        // is nobody.
        const auto seen = testing::as_nobody([&] {
            // The child's three outcomes are folded into one string: "read" if it got the folder,
            // empty if nothing was said, otherwise the first problem.
            const Settings settings = read_settings_file(file, "");
            return settings.scores_dir         ? std::string("read")
                   : settings.problems.empty() ? std::string()
                                               : settings.problems[0];
        });
        ASSERT_TRUE(seen);
        said = *seen;
    } else {
        // Without root the test owns the file, so the owner's own permission has to go as well.
        ASSERT_EQ(::chmod(file.c_str(), 0), 0);
        const Settings settings = read_settings_file(file, "");
        EXPECT_FALSE(settings.scores_dir);
        if (!settings.problems.empty()) said = settings.problems[0];
    }
    // Both ways of arranging the refusal must end in the same sentence. If nothing was reported,
    // the string is still empty and this fails.
    EXPECT_EQ(said, file.string() + ": cannot be read: Permission denied");
}

TEST_F(SettingsFiles, TheSystemsFirstFolderThatNamesTheScoresFolderCounts) {
    put(root / "site", "# nothing here\n");
    put(root / "vendor", "scores-dir = /srv/vendor\n");
    put(root / "last", "scores-dir = /srv/last\n");
    // The most important folder comes first. The site's file exists but names no folder, so the
    // search goes on to the vendor's, and the last one must not override it.
    const std::string dirs =
        (root / "site").string() + ":" + (root / "vendor").string() + ":" + (root / "last").string();
    const Settings system = read_system_settings(dirs, "");
    EXPECT_EQ(system.scores_dir, "/srv/vendor");
    // The file reported is the one that held the line, not the first one found.
    EXPECT_EQ(system.scores_dir_from, root / "vendor" / settings_file_name);
}

TEST(ScoresFolder, EachRuleInItsPlace) {
    Settings user, system, none;
    user.scores_dir = "/home/anna/mine";
    user.scores_dir_from = "/home/anna/.config/korvela/settings";
    system.scores_dir = "/srv/class";
    system.scores_dir_from = "/etc/xdg/korvela/settings";
    struct Case {
        std::optional<std::string> command_line;
        std::string environment;
        // Pointers let the rows share the three Settings above; the one left at its defaults
        // stands for files that say nothing.
        const Settings* user;
        const Settings* system;
        bool documents;
        std::string folder;
        std::string rule;
    };
    // Going down the table, the winning rule of one row is taken away in the next: command line,
    // environment, user's file, system's file, documents flag, and last the current folder.
    const Case cases[] = {
        {"/cli", "/env", &user, &system, true, "/cli", "--scores-dir"},
        {std::nullopt, "/env", &user, &system, true, "/env", "KORVELA_SCORES_DIR"},
        {std::nullopt, "", &user, &system, true, "/home/anna/mine", "/home/anna/.config/korvela/settings"},
        {std::nullopt, "", &none, &system, true, "/srv/class", "/etc/xdg/korvela/settings"},
        // The desktop menu's --scores-in-documents yields to a room's settings.
        {std::nullopt, "", &none, &none, true, "", "--scores-in-documents"},
        {std::nullopt, "", &none, &none, false, ".", "default"},
    };
    for (const Case& c : cases) {
        const ScoresFolderChoice choice =
            choose_scores_folder(c.command_line, c.environment, *c.user, *c.system, c.documents);
        EXPECT_EQ(choice.folder, c.folder) << c.rule;
        EXPECT_EQ(choice.rule, c.rule);
        // The first four rows pass the flag as true and still expect false here: it is reported
        // only when its own rule wins.
        EXPECT_EQ(choice.documents, c.rule == "--scores-in-documents");
    }
}

}  // namespace
}  // namespace korvela
