// `korvela report` on folders of files the program wrote, with broken ones
// among them: what it prints, what it refuses, what it writes, its status.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backends/disk/atomic_file.h"
#include "console/utf8.h"
#include "report/report_command.h"
#include "support/lesson_solver.h"
#include "support/score_files.h"

namespace korvela {
namespace {

namespace fs = std::filesystem;
using testing::Harness;

class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "korvela-report-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder");
        path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    void put(const std::string& name, const std::string& bytes) const {
        fs::create_directories((path_ / name).parent_path());
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    void put(const std::string& folder, const testing::WrittenFile& file) const {
        put(folder + "/" + file.name, file.bytes);
    }

private:
    fs::path path_;
};

std::string contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

std::string drained(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    std::fclose(file);
    return text;
}

Outcome report(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const auto write_file = [](const std::string& path, std::string_view bytes) {
        return write_file_atomically(path, bytes, Existing::replace);
    };
    const int status = run_report_command(args, write_file, out, err);
    return {status, drained(out), drained(err)};
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

Harness& solved(Harness& h, std::initializer_list<int> texts) {
    for (const int text : texts) testing::solve_text(h, text);
    return h;
}

// A class of three students in two sections and a file of nobody, all
// written by the program, with a broken file and a file that is no score
// file beside them.
const Folder& class_folder() {
    static const Folder folder = [] {
        Folder f;
        f.put("class", testing::file_from_program([](Harness& h) {
                  testing::when_at_menu(solved(h.sign_in("ANNA", "OPB"), {1, 2})).f10().type("\r");
              }));
        f.put("class", testing::file_from_program([](Harness& h) {
                  testing::when_at_menu(solved(h.sign_in("LEE", "OPA"), {1, 13})).f10().type("\r");
              }));
        f.put("class", testing::file_from_program([](Harness& h) {
                  testing::when_at_menu(solved(h.sign_in("BEN", "OPB"), {1})).f10().type("\r");
              }));
        f.put("class", testing::file_from_program([](Harness& h) { h.f10(); }));
        f.put("class/!BROKEN.QX1", "!BROKEN.QX1\r\n");
        f.put("class/notes.txt", "not a score file\n");
        return f;
    }();
    return folder;
}

TEST(ReportCommand, PrintsTheClassFittedTo80ColumnsAndRefusesTheBrokenFileAlone) {
    const Folder& f = class_folder();
    const Outcome run = report({f / "class"});
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> err = lines_of(run.err);
    ASSERT_EQ(err.size(), 1u) << run.err;
    EXPECT_EQ(err[0], "korvela report: " + (f / "class/!BROKEN.QX1") +
                          ": line 2: expected 22 lines, found the end of the file after line 1");

    const std::vector<std::string> out = lines_of(run.out);
    for (const std::string& line : out) EXPECT_LE(utf8::length(line), 80u) << line;
    ASSERT_GE(out.size(), 7u);
    EXPECT_EQ(out[0], "CLASS REPORT: 4 score files, 3 students, 1 with nobody signed in");
    const int t1 = testing::solution(1).turns, t2 = testing::solution(2).turns, t13 = testing::solution(13).turns;
    // Sorted by section, then name; nobody last.
    EXPECT_EQ(out[2].substr(0, 10), " NAME     ");
    EXPECT_EQ(out[3].substr(0, 25), " LEE      OPA  2026-12-24");
    EXPECT_EQ(out[4].substr(0, 25), " ANNA     OPB  2026-12-24");
    EXPECT_EQ(out[5].substr(0, 25), " BEN      OPB  2026-12-24");
    EXPECT_EQ(out[6].substr(0, 25), " (nobody)      2026-12-24");
    EXPECT_NE(out[3].find(" " + std::to_string(t1 + t13) + "    2 "), std::string::npos) << out[3];
    const std::string text_1 = "   1  LESSON ONE";
    bool texts_seen = false, sections_seen = false;
    for (const std::string& line : out) {
        if (line.starts_with(text_1)) {
            texts_seen = true;
            // Done by all three, the same turns each.
            char figures[64];
            std::snprintf(figures, sizeof figures, "%7d  %10.1f  %6.1f", 3, double(t1), double(t1));
            EXPECT_TRUE(line.ends_with(figures)) << line;
        }
        if (line.starts_with("OPB ")) {
            sections_seen = true;
            char figures[64];
            std::snprintf(figures, sizeof figures, "%8d  %10.1f", 2, (t1 + t2 + t1) / 2.0);
            EXPECT_TRUE(line.ends_with(figures)) << line;
        }
    }
    EXPECT_TRUE(texts_seen && sections_seen) << run.out;
}

TEST(ReportCommand, ExitStatusesAndBadCommandLines) {
    const Folder& f = class_folder();
    Folder good;
    good.put("class", testing::file_from_program([](Harness& h) { h.f10(); }));
    // Any letter case of the name is a score file's.
    fs::rename(good.path() / "class/!.QX1", good.path() / "class/!x.qx1");
    EXPECT_EQ(report({good / "class"}).status, 0);
    EXPECT_EQ(report({good / "class/!x.qx1"}).status, 0);
    EXPECT_EQ(report({f / "class/!BROKEN.QX1"}).status, 1);

    // A huge file is not read whole, and a folder named like a score file
    // is no file: each one line, the rest of the report still there.
    Folder odd;
    odd.put("class", testing::file_from_program([](Harness& h) { h.f10(); }));
    odd.put("class/!HUGE.QX1", "x");
    fs::resize_file(odd.path() / "class/!HUGE.QX1", 1u << 30);  // sparse: it takes no room
    fs::create_directory(odd.path() / "class/!DIR.QX1");
    const Outcome odd_run = report({odd / "class"});
    EXPECT_EQ(odd_run.status, 1);
    EXPECT_EQ(
        lines_of(odd_run.err),
        (std::vector<std::string>{"korvela report: " + (odd / "class/!DIR.QX1") + ": cannot be read: not a plain file",
                                  "korvela report: " + (odd / "class/!HUGE.QX1") +
                                      ": expected a score file of at most 65536 bytes, found 1073741824 bytes"}));
    EXPECT_TRUE(odd_run.out.starts_with("CLASS REPORT: 1 score file, 0 students, 1 with nobody signed in\n"));

    struct Bad {
        std::vector<std::string> args;
        std::string says;
    };
    const Bad bad[] = {
        {{"--bogus"}, "korvela report: unknown option '--bogus'"},
        {{"--csv"}, "korvela report: --csv needs a file name (or - for standard output)"},
        {{"--html="}, "korvela report: --html needs a file name (or - for standard output)"},
        {{"--csv", "-", "--html", "-"}, "korvela report: --csv and --html name the same file '-'"},
        {{"--csv", f / "class/!BANNA.QX1", f / "class"},
         "korvela report: '" + (f / "class/!BANNA.QX1") +
             "' is a score file's name; the report never writes over a score file"},
        {{f / "missing"}, "korvela report: " + (f / "missing") + ": no such file or folder"},
    };
    const std::string before = contents(f.path() / "class/!BANNA.QX1");
    for (const Bad& b : bad) {
        const Outcome run = report(b.args);
        EXPECT_EQ(run.status, 2) << b.says;
        EXPECT_EQ(lines_of(run.err).at(0), b.says);
        EXPECT_TRUE(run.out.empty());
    }
    EXPECT_EQ(contents(f.path() / "class/!BANNA.QX1"), before);
    EXPECT_TRUE(report({"--help"}).out.starts_with("usage: korvela report"));
    for (const char* name : {"!BANNA.QX1", "!banna-2.qx1", "!.QX1", "! X Y.Qx1"})
        EXPECT_TRUE(is_score_file_name(name)) << name;
    for (const char* name : {"BANNA.QX1", "!BANNA.QX1.bak", "!QX1", "notes.txt"})
        EXPECT_FALSE(is_score_file_name(name)) << name;
}

TEST(ReportCommand, AStudentInTwoFoldersIsShownOncePerFileAndMarked) {
    Folder f;
    const testing::WrittenFile anna = testing::file_from_save_scores("ANNA", "OPB", {{1, 3}});
    f.put("monday", anna);
    f.put("tuesday", anna);
    const Outcome run = report({f / "monday", f / "tuesday", f / "monday"});
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> out = lines_of(run.out);
    EXPECT_EQ(out[0], "CLASS REPORT: 2 score files, 2 students");
    EXPECT_TRUE(out[3].starts_with("*ANNA")) << out[3];
    EXPECT_TRUE(out[4].starts_with("*ANNA")) << out[4];
    EXPECT_EQ(out[5], "* in more than one file, each counted:");
    EXPECT_EQ(out[6], "  ANNA OPB  " + (f / "monday/!BANNA.QX1"));
    EXPECT_EQ(out[7], "  ANNA OPB  " + (f / "tuesday/!BANNA.QX1"));
}

TEST(ReportCommand, TwentyTextsInUseWrapIntoASecondBlock) {
    Folder f;
    std::vector<std::string> titles;
    std::map<int, int> tries;
    for (int slot = 1; slot <= 20; ++slot) tries[slot] = 100 + slot;
    for (int slot = 14; slot <= 20; ++slot) titles.push_back("OWN TEXT " + std::to_string(slot));
    f.put("class", testing::file_from_save_scores("VERYLONGNAME", "OPF", tries, titles));
    const Outcome run = report({f / "class"});
    const std::vector<std::string> out = lines_of(run.out);
    std::size_t header_blocks = 0;
    for (const std::string& line : out) {
        EXPECT_LE(utf8::length(line), 80u) << line;
        if (line.starts_with(" NAME")) ++header_blocks;
    }
    EXPECT_EQ(header_blocks, 2u) << run.out;
    EXPECT_NE(run.out.find("  20  OWN TEXT 20 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" 120"), std::string::npos);
}

TEST(ReportCommand, WritesTheCsvAndThePageWholeAndLeavesTheScoreFilesAlone) {
    const Folder& f = class_folder();
    Folder out;
    std::vector<std::pair<fs::path, std::string>> before;
    for (const auto& entry : fs::directory_iterator(f.path() / "class"))
        before.emplace_back(entry.path(), contents(entry.path()));
    const Outcome run = report({"--csv", out / "class.csv", "--html", out / "class.html", f / "class"});
    EXPECT_EQ(run.status, 1);
    for (const auto& [path, bytes] : before) EXPECT_EQ(contents(path), bytes) << path;

    const std::string csv = contents(out.path() / "class.csv");
    EXPECT_TRUE(
        csv.starts_with("\xEF\xBB\xBF"
                        "file,name,section,date,time,score,texts done,in more than one file,1 LESSON ONE,"));
    EXPECT_NE(csv.find("," + std::string("LEE,OPA,2026-12-24,09:05:07,") +
                       std::to_string(testing::solution(1).turns + testing::solution(13).turns) + ",2,,"),
              std::string::npos)
        << csv;
    const std::string html = contents(out.path() / "class.html");
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
    EXPECT_NE(html.find("<svg"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("http://www.w3.org/2000/svg"), html.find("http"));  // nothing fetched
    // Only the two files: no temporary left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator{}), 2);

    // "-" puts one of them on standard output in place of the table.
    const Outcome to_stdout = report({"--csv", "-", f / "class"});
    EXPECT_EQ(to_stdout.out, csv);
}

TEST(ReportCommand, TypedTextCannotTurnIntoAFormulaMarkupOrATerminalControl) {
    Folder f;
    f.put("class", testing::file_from_save_scores("=1+2", "OPA", {{1, 2}}));
    f.put("class", testing::file_from_save_scores("<b>\"x\"", "OPB", {{1, 2}}));
    f.put("class", testing::file_from_save_scores("A\xc2\x9b"
                                                  "2J",
                                                  "OPC", {{1, 2}}));
    Folder out;
    const Outcome run = report({"--csv", out / "c.csv", "--html", out / "c.html", f / "class"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(" A?2J "), std::string::npos) << run.out;
    const std::string csv = contents(out.path() / "c.csv");
    EXPECT_NE(csv.find(",'=1+2,OPA,"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",\"<b>\"\"x\"\"\",OPB,"), std::string::npos) << csv;
    const std::string html = contents(out.path() / "c.html");
    EXPECT_NE(html.find("&lt;b&gt;&quot;x&quot;"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
}

}  // namespace
}  // namespace korvela
