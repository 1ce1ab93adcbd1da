// `korvela report` on folders of files the program wrote, with broken ones
// among them: what it prints, what it refuses, what it writes, its status.

#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "backends/stores/folder/atomic_file.h"
#include "console/utf8.h"
#include "report/report_command.h"
#include "support/lesson_solver.h"
#include "support/score_files.h"
#include "texts/first_order.h"

namespace korvela {
namespace {

namespace fs = std::filesystem;
using testing::Harness;

// A temporary folder that lives as long as the object: the constructor makes it on disk and the
// destructor removes it with everything in it. Paths taken from it are of no use after that.
class Folder {
public:
    Folder() {
        // `mkdtemp` writes the unique letters over the six X's in place, so the pattern has to be
        // a writable string and holds the real path afterwards.
        std::string pattern = (fs::temp_directory_path() / "korvela-report-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder");
        path_ = pattern;
    }
    ~Folder() {
        // The overload with an error code does not throw on a file system error, which matters in
        // a destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    // Gives a string rather than a path, ready to be a command argument or part of an expected
    // message.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    // Makes the parent folders first, so a name such as "monday/earlier/x" works at once. A file
    // already there is replaced, and the stream closes at the end of the statement, so the bytes
    // are on disk for the next line.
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

// Reads in binary so that CR LF and the byte order mark compare as written. A file that cannot be
// opened gives an empty string, not an error.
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

// Takes over the stream and closes it, so it can be called once per stream. The rewind is needed
// because the command leaves the position at the end of what it wrote.
std::string drained(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[4096];
    // Reads until a call brings nothing, so the text may be longer than the buffer.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    std::fclose(file);
    return text;
}

// Fits the three-argument writer to the two-argument callback the command takes, and fixes the
// choice to replace a file that exists.
int write_file_atomically_replacing(const std::string& path, std::string_view bytes) {
    return write_file_atomically(path, bytes, Existing::replace);
}

// Runs the command in this process with temporary files in place of standard output and standard
// error. Both are drained only after it has returned.
Outcome report(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = run_report_command(args, write_file_atomically_replacing, out, err);
    return {status, drained(out), drained(err)};
}

// Blank lines are kept, but the line end at the close of the text adds no empty line. A CR before
// the line end stays in the line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The printed report's lines with each broken line joined again: in the
// lines at the top, those indented by 2; below, those indented by 6.
std::vector<std::string> joined_lines(const std::string& out) {
    std::vector<std::string> lines;
    // The lines at the top end with the first blank line. The width that marks a continuation
    // changes there, since further down an indent of 2 starts an entry of its own, such as "  *
    // ANNA OPB".
    bool top = true;
    for (const std::string& line : lines_of(out)) {
        if (line.empty()) top = false;
        // For a blank line this is `npos`, which matches neither width, so blank lines are kept
        // and never joined.
        const std::size_t indent = line.find_first_not_of(' ');
        if (!lines.empty() && indent == (top ? 2u : 6u))
            lines.back() += " " + line.substr(indent);
        else
            lines.push_back(line);
    }
    return lines;
}

// The match is of the whole line, so a wrong word at either end fails the check too.
bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Gives the harness back so that the call can stand inside `when_at_menu`, which carries on after
// the last text.
Harness& solved(Harness& h, std::initializer_list<int> texts) {
    for (const int text : texts) testing::solve_text(h, text);
    return h;
}

// A class of three students in two sections and a file of nobody, all
// written by the program, with a broken file and a file that is no score
// file beside them.
const Folder& class_folder() {
    // Built once, on first use, and shared by the tests that call it. They only read from it: a
    // test that added or changed a file would shift the counts the others expect.
    static const Folder folder = [] {
        Folder f;
        f.put("class", testing::file_from_program([](Harness& h) {
                  // ANNA of OPB with texts 1 and 2. Together with BEN's text 1 this gives section
                  // OPB the two scores its mean is checked with.
                  testing::when_at_menu(solved(h.sign_in("ANNA", "OPB"), {1, 2})).f10().type("\r");
              }));
        f.put("class", testing::file_from_program([](Harness& h) {
                  testing::when_at_menu(solved(h.sign_in("LEE", "OPA"), {1, 13})).f10().type("\r");
              }));
        f.put("class", testing::file_from_program([](Harness& h) {
                  testing::when_at_menu(solved(h.sign_in("BEN", "OPB"), {1})).f10().type("\r");
              }));
        // Leaving without signing in still writes a score file, the one reported as "(nobody)".
        f.put("class", testing::file_from_program([](Harness& h) { h.f10(); }));
        // The first line is the file's right name, so it passes as the start of a score file and
        // the complaint is about what should follow.
        f.put("class/!BROKEN.QX1", "!BROKEN.QX1\r\n");
        // Without the leading "!" this name is no score file's, so it is in none of the counts: 4
        // good files and the broken one make 5.
        f.put("class/notes.txt", "not a score file\n");
        return f;
    }();
    return folder;
}

TEST(ReportCommand, PrintsTheClassFittedTo80ColumnsAndRefusesTheBrokenFileAlone) {
    const Folder& f = class_folder();
    const Outcome run = report({f / "class"});
    // Status 1 means that the report was made but some file could not be read.
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> err = lines_of(run.err);
    ASSERT_EQ(err.size(), 1u) << run.err;
    EXPECT_EQ(err[0], "korvela report: " + (f / "class/!BROKEN.QX1") +
                          ": line 2: the file ends after line 1 of the 22 lines of a score file: it was cut short, "
                          "perhaps in a copy");

    // Width is counted in characters, since a name with accented letters has more bytes than
    // columns.
    const std::vector<std::string> out = lines_of(run.out);
    for (const std::string& line : out) EXPECT_LE(utf8::length(line), 80u) << line;
    ASSERT_GE(out.size(), 7u);
    // The headline counts every score file found; the one not read is listed at the end.
    EXPECT_EQ(out[0], "CLASS REPORT: 5 files: 4 read, 1 could not be read, listed below");
    // The time of the run is not fixed here, so only the century of the date is compared.
    EXPECT_TRUE(out[1].starts_with("Read from " + (f / "class") + "; made 20")) << out[1];
    EXPECT_EQ(out[2], "3 students; 1 file with nobody signed in");
    // Broken at a blank, the rest indented.
    const std::string refusal = err[0].substr(std::string("korvela report: ").size());
    // A continuation at the end of the report is indented by 2, which leaves 78 columns for text.
    // The search starts at position 78 because a blank there is dropped and takes no column.
    const std::size_t cut = refusal.rfind(' ', 78);
    // The refusal must be the last thing printed, word for word as on standard error but for the
    // program's name in front.
    EXPECT_EQ(std::vector<std::string>(out.end() - 3, out.end()),
              (std::vector<std::string>{"COULD NOT BE READ:", "  " + refusal.substr(0, cut),
                                        "      " + refusal.substr(cut + 1)}))
        << run.out;
    // The expected figures come from the solver's own turns, so they still hold if a solution gets
    // longer or shorter.
    const int t1 = testing::solution(1).turns, t2 = testing::solution(2).turns, t13 = testing::solution(13).turns;
    // Sorted by section, then name; nobody last.
    EXPECT_EQ(out[4].substr(0, 10), " NAME     ");
    // LEE comes before ANNA because OPA sorts before OPB. The first column is kept for a mark and
    // is blank for a student with a single run.
    EXPECT_EQ(out[5].substr(0, 25), " LEE      OPA  2026-12-24");
    EXPECT_EQ(out[6].substr(0, 25), " ANNA     OPB  2026-12-24");
    EXPECT_EQ(out[7].substr(0, 25), " BEN      OPB  2026-12-24");
    EXPECT_EQ(out[8].substr(0, 25), " (nobody)      2026-12-24");
    EXPECT_NE(out[5].find(" " + std::to_string(t1 + t13) + "   "), std::string::npos) << out[5];
    const std::string text_1 = "   1  LESSON ONE";
    // The checks in the loop run only on lines that are found; these flags make the test fail if a
    // table is missing altogether.
    bool texts_seen = false, sections_seen = false;
    for (const std::string& line : out) {
        if (line.starts_with(text_1)) {
            texts_seen = true;
            // Done by all three, the same turns each.
            char figures[64];
            // Fewest turns possible, number of students, mean and median. All three students took
            // the same turns, so mean and median are both `t1`.
            std::snprintf(figures, sizeof figures, "%6d  %7d  %10.1f  %6.1f", fewest_turns(1), 3, double(t1),
                          double(t1));
            EXPECT_TRUE(line.ends_with(figures)) << line;
        }
        if (line.starts_with("OPB ")) {
            sections_seen = true;
            char figures[64];
            // Two students, none with nothing done, and the mean of ANNA's t1 + t2 and BEN's t1.
            std::snprintf(figures, sizeof figures, "OPB      %8d  %12d  %10.1f  ", 2, 0, (t1 + t2 + t1) / 2.0);
            EXPECT_TRUE(line.starts_with(figures)) << line;
        }
    }
    EXPECT_TRUE(texts_seen && sections_seen) << run.out;
}

// Three statuses are told apart: 0 for a whole report, 1 for a report with files left unread, and
// 2 for a run that was refused with nothing on standard output.
TEST(ReportCommand, ExitStatusesAndBadCommandLines) {
    const Folder& f = class_folder();
    Folder good;
    good.put("class", testing::file_from_program([](Harness& h) { h.f10(); }));
    // Any letter case of the name is a score file's.
    fs::rename(good.path() / "class/!.QX1", good.path() / "class/!x.qx1");
    // The name inside the file still has the form the program wrote, so a score file may be
    // renamed on disk and read without complaint.
    EXPECT_EQ(report({good / "class"}).status, 0);
    EXPECT_EQ(report({good / "class/!x.qx1"}).status, 0);
    EXPECT_EQ(report({f / "class/!BROKEN.QX1"}).status, 1);

    // A huge file is not read whole, and a folder named like a score file
    // is no file: each one line, the rest of the report still there.
    Folder odd;
    odd.put("class", testing::file_from_program([](Harness& h) { h.f10(); }));
    odd.put("class/!HUGE.QX1", "x");
    // 2 to the power 30 is the 1073741824 bytes named in the message below.
    fs::resize_file(odd.path() / "class/!HUGE.QX1", 1u << 30);  // sparse: it takes no room
    fs::create_directory(odd.path() / "class/!DIR.QX1");
    const Outcome odd_run = report({odd / "class"});
    EXPECT_EQ(odd_run.status, 1);
    // The folder comes before the huge file although it was made after it: the messages follow the
    // order of names.
    EXPECT_EQ(
        lines_of(odd_run.err),
        (std::vector<std::string>{"korvela report: " + (odd / "class/!DIR.QX1") + ": cannot be read: not a plain file",
                                  "korvela report: " + (odd / "class/!HUGE.QX1") +
                                      ": the file has 1073741824 bytes, far more than any score file (at most "
                                      "65536): it is no score file"}));
    // Even the folder named like a score file counts among the files found, so the three add up.
    EXPECT_EQ(lines_of(odd_run.out)[0], "CLASS REPORT: 3 files: 1 read, 2 could not be read, listed below");
    EXPECT_EQ(lines_of(odd_run.out)[2], "0 students; 1 file with nobody signed in") << odd_run.out;

    struct Bad {
        std::vector<std::string> args;
        std::string says;
    };
    // Both ways of giving no value are covered: an option at the end of the line, and an equals
    // sign with nothing after it.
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
    // Taken before the bad command lines are run, one of which names this very file as the place
    // for the CSV.
    const std::string before = contents(f.path() / "class/!BANNA.QX1");
    for (const Bad& b : bad) {
        const Outcome run = report(b.args);
        EXPECT_EQ(run.status, 2) << b.says;
        // `at` throws when nothing was printed, so a silent refusal fails the test instead of
        // reading past the end.
        EXPECT_EQ(lines_of(run.err).at(0), b.says);
        // As the lesson's own command line: the way to help, not all of it.
        if (!b.says.ends_with("no such file or folder")) {
            EXPECT_EQ(lines_of(run.err),
                      (std::vector<std::string>{b.says, "Try 'korvela report --help' for more information."}));
        }
        EXPECT_TRUE(run.out.empty());
    }
    EXPECT_EQ(contents(f.path() / "class/!BANNA.QX1"), before);
    EXPECT_TRUE(report({"--help"}).out.starts_with("usage: korvela report"));
    // The name needs the leading "!" and the ending in any letter case. What stands between may be
    // empty or hold blanks.
    for (const char* name : {"!BANNA.QX1", "!banna-2.qx1", "!.QX1", "! X Y.Qx1"})
        EXPECT_TRUE(is_score_file_name(name)) << name;
    // "!QX1" fails for want of the dot, and a backup ending after the right one is not accepted
    // either.
    for (const char* name : {"BANNA.QX1", "!BANNA.QX1.bak", "!QX1", "notes.txt"})
        EXPECT_FALSE(is_score_file_name(name)) << name;
}

TEST(ReportCommand, AStudentInTwoFoldersIsShownOncePerFileAndMarked) {
    Folder f;
    const testing::WrittenFile anna = testing::file_from_save_scores("ANNA", "OPB", {{1, 3}});
    f.put("monday", anna);
    f.put("tuesday", anna);
    // The folder monday is named twice but read once; otherwise the headline would count 3 files.
    const Outcome run = report({f / "monday", f / "tuesday", f / "monday"});
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> out = lines_of(run.out);
    EXPECT_EQ(out[0], "CLASS REPORT: 2 files, all read");
    // The path of the temporary folder differs between machines, so the line before this one may
    // or may not wrap. The later lines are counted from here.
    const std::size_t at = out[2].starts_with("1 student") ? 2 : 3;  // after where it read, on one line or two
    EXPECT_EQ(out[at], "1 student; 1 other run of a student not counted (each student's best run counts)");
    // Two alike: the first counts.
    EXPECT_TRUE(out[at + 3].starts_with("*ANNA")) << out[at + 3];
    EXPECT_TRUE(out[at + 4].starts_with("+ANNA")) << out[at + 4];
    EXPECT_EQ(out[at + 5], "More than one run: each student's best run (*) counts, her other runs (+) are");
    EXPECT_EQ(out[at + 6], "  listed as also ran and count in no figure:");
    const std::vector<std::string> lines = joined_lines(run.out);
    // The file has text 1 done in 3 turns, below the fewest of 5, and the points for a text stop
    // at 10.
    EXPECT_TRUE(has_line(lines, "  * ANNA OPB, best run (0-100: 10): " + (f / "monday/!BANNA.QX1"))) << run.out;
    EXPECT_TRUE(has_line(lines, "  + ANNA OPB, also ran (0-100: 10): " + (f / "tuesday/!BANNA.QX1"))) << run.out;
}

TEST(ReportCommand, TwentyTextsInUseWrapIntoASecondBlock) {
    Folder f;
    std::vector<std::string> titles;
    std::map<int, int> tries;
    // Three-digit figures from 101 to 120 make each column wide and each value easy to find.
    for (int slot = 1; slot <= 20; ++slot) tries[slot] = 100 + slot;
    // Slots 14 to 20 need titles of their own, which are passed in that order.
    for (int slot = 14; slot <= 20; ++slot) titles.push_back("OWN TEXT " + std::to_string(slot));
    f.put("class", testing::file_from_save_scores("VERYLONGNAME", "OPF", tries, titles));
    const Outcome run = report({f / "class"});
    const std::vector<std::string> out = lines_of(run.out);
    std::size_t header_blocks = 0;
    for (const std::string& line : out) {
        EXPECT_LE(utf8::length(line), 80u) << line;
        if (line.starts_with(" NAME")) ++header_blocks;
    }
    // Each block repeats the header, so two headers mean one wrap and no more.
    EXPECT_EQ(header_blocks, 2u) << run.out;
    EXPECT_NE(run.out.find("  20  OWN TEXT 20 "), std::string::npos) << run.out;
    // This is the figure for slot 20, the last column; its absence would mean that the second
    // block was cut short.
    EXPECT_NE(run.out.find(" 120"), std::string::npos);
}

TEST(ReportCommand, WritesTheCsvAndThePageWholeAndLeavesTheScoreFilesAlone) {
    const Folder& f = class_folder();
    Folder out;
    // A copy of every file of the folder as it was, to be compared after the run.
    std::vector<std::pair<fs::path, std::string>> before;
    for (const auto& entry : fs::directory_iterator(f.path() / "class"))
        before.emplace_back(entry.path(), contents(entry.path()));
    const Outcome run = report({"--csv", out / "class.csv", "--html", out / "class.html", f / "class"});
    // The broken file still gives status 1, though both outputs are written in full.
    EXPECT_EQ(run.status, 1);
    for (const auto& [path, bytes] : before) EXPECT_EQ(contents(path), bytes) << path;

    const std::string csv = contents(out.path() / "class.csv");
    EXPECT_TRUE(
        csv.starts_with("\xEF\xBB\xBF"
                        "file,id,name,section,date,time,score,score 0-100,texts done,counted,in more than one file,"
                        "1 LESSON ONE,"));
    // LEE's row from the id on: score in turns, 17 on the scale to 100, 2 texts done, counted. The
    // empty cell after that is for a student found in one file only.
    EXPECT_NE(csv.find("," + std::string("LEE,LEE,OPA,2026-12-24,09:05:07,") +
                       std::to_string(testing::solution(1).turns + testing::solution(13).turns) + ",17,2,yes,,"),
              std::string::npos)
        << csv;
    const std::string html = contents(out.path() / "class.html");
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
    EXPECT_NE(html.find("<svg"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    // The first "http" in the page must be the name of the SVG namespace, which a browser does not
    // load.
    EXPECT_EQ(html.find("http://www.w3.org/2000/svg"), html.find("http"));  // nothing fetched
    // Only the two files: no temporary left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator{}), 2);

    // "-" puts one of them on standard output in place of the table.
    const Outcome to_stdout = report({"--csv", "-", f / "class"});
    // Byte for byte the file written before, the byte order mark included.
    EXPECT_EQ(to_stdout.out, csv);
}

// A login name is whatever a student typed, and it ends up in three places with rules of their
// own: a spreadsheet cell, a web page and a terminal.
TEST(ReportCommand, TypedTextCannotTurnIntoAFormulaMarkupOrATerminalControl) {
    Folder f;
    f.put("class", testing::file_from_save_scores("=1+2", "OPA", {{1, 2}}));
    f.put("class", testing::file_from_save_scores("<b>\"x\"", "OPB", {{1, 2}}));
    // The literal is split because the hex escape would otherwise take the following 2 as one more
    // digit. The two bytes are U+009B, a control character that opens a terminal command.
    f.put("class", testing::file_from_save_scores("A\xc2\x9b"
                                                  "2J",
                                                  "OPC", {{1, 2}}));
    Folder out;
    const Outcome run = report({"--csv", out / "c.csv", "--html", out / "c.html", f / "class"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The control character is shown as a question mark and keeps its one column.
    EXPECT_NE(run.out.find(" A?2J "), std::string::npos) << run.out;
    const std::string csv = contents(out.path() / "c.csv");
    // The apostrophe in front makes a spreadsheet take the cell as text.
    EXPECT_NE(csv.find(",'=1+2,OPA,"), std::string::npos) << csv;
    // Quoted because it holds a quote, with each quote inside doubled, as CSV asks.
    EXPECT_NE(csv.find(",\"<b>\"\"x\"\"\",OPB,"), std::string::npos) << csv;
    const std::string html = contents(out.path() / "c.html");
    EXPECT_NE(html.find("&lt;b&gt;&quot;x&quot;"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
}

// The file as written, with another time in its first line.
testing::WrittenFile written_later(testing::WrittenFile file, const std::string& time) {
    // The files from the harness carry this time. If it were not found, `replace` would throw, so
    // a changed time cannot pass unnoticed. The argument is a copy, and the caller's file keeps
    // its own time.
    file.bytes.replace(file.bytes.find("09:05:07"), 8, time);
    return file;
}

// The line of the texts table for a slot, from its figures on.
std::string text_figures(const std::string& out, int slot) {
    // Slot 1 becomes "   1  ", the start of its row in the texts table.
    char start[16];
    std::snprintf(start, sizeof start, "%4d  ", slot);
    // The figures fill the last 35 columns: widths 6, 7, 10 and 6 with two blanks between each.
    // The test on length passes over short lines that begin alike and keeps the subtraction from
    // going below zero.
    for (const std::string& line : lines_of(out))
        if (line.starts_with(start) && line.size() > 40) return line.substr(line.size() - 35);
    // A message instead of an empty string, so that a failed comparison says which row was
    // missing.
    return "no line for text " + std::to_string(slot);
}

// The two blanks after the section tell its row in the table from other lines that begin with the
// same letters.
std::string section_line(const std::string& out, const std::string& section) {
    for (const std::string& line : lines_of(out))
        if (line.starts_with(section + "  ")) return line;
    return "no line for " + section;
}

// Splits at every comma and knows nothing of quotes, so it serves only for rows with plain names
// and paths. `spreadsheet_cells` below handles quoted ones.
std::vector<std::string> csv_cells(const std::string& line) {
    // Starts with one empty cell, so that `back` is valid from the first character and an empty
    // line gives one cell.
    std::vector<std::string> cells(1);
    for (const char ch : line) {
        if (ch == ',')
            cells.emplace_back();
        else if (ch != '\r')
            cells.back() += ch;
    }
    return cells;
}

// Six kinds of student in one class, with figures worked out by hand. A student's runs are put
// together whether they lie in another folder, in earlier/ or beside the score file, and one of
// them counts.
TEST(ClassFigures, EachStudentCountsOnceFromHerBestRunWhereverItIsKept) {
    Folder f;
    // ANNA's later run did less: her best is the earlier one, in another folder.
    f.put("monday", testing::file_from_save_scores("ANNA", "OPB", {{1, 5}, {2, 6}, {3, 8}}));
    // On the scale to 100 this run earns 10 x (5/7 + 5/9) = 12.7, shown as 13, against 26 for
    // Monday's, so the later run does not count.
    f.put("tuesday", written_later(testing::file_from_save_scores("ANNA", "OPB", {{1, 7}, {2, 9}}), "11:30:00"));
    // BEN's best is the run the lesson kept in earlier/ when he ran again.
    f.put("monday", testing::file_from_save_scores("BEN", "OPB", {{1, 9}}));
    // 5 turns earn the full 10 points, while the 9 turns of the later run earn 10 x 5/9, shown as
    // 6.
    f.put("monday/earlier/!BBEN.2026-12-24.08-00-00.QX1",
          written_later(testing::file_from_save_scores("BEN", "OPB", {{1, 5}}), "08:00:00").bytes);
    f.put("monday", testing::file_from_save_scores("CARL", "OPB", {}));
    f.put("monday", testing::file_from_save_scores("DORA", "OPA", {}));
    f.put("monday", testing::file_from_save_scores("EVE", "OPA", {{1, 6}, {13, 10}}));
    // FINN signed in again and stopped at once: the run with work counts,
    // though 200 turns earn no point.  Kept beside the score files, as the
    // lesson does where earlier/ cannot take it.
    f.put("monday", testing::file_from_save_scores("FINN", "OPC", {}));
    f.put("monday/!CFINN.2026-12-24.08-00-00.QX1",
          written_later(testing::file_from_save_scores("FINN", "OPC", {{1, 200}}), "08:00:00").bytes);
    // GRETA's two runs earn alike: the latest counts.
    f.put("monday", testing::file_from_save_scores("GRETA", "OPC", {{1, 5}}));
    // Text 2 in 5 turns earns 10 points, as text 1 in 5 does. With equal points the time decides,
    // and this run was at 08:00.
    f.put("monday/earlier/!CGRET.2026-12-24.08-00-00.QX1",
          written_later(testing::file_from_save_scores("GRETA", "OPC", {{2, 5}}), "08:00:00").bytes);
    Folder out;
    // Only monday and tuesday are named; the files in monday/earlier must be found without being
    // asked for.
    const Outcome run = report({"--csv", out / "c.csv", "--html", out / "c.html", f / "monday", f / "tuesday"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = joined_lines(run.out);
    // Eight files in monday, two in its earlier/ and one in tuesday.
    EXPECT_EQ(lines[0], "CLASS REPORT: 11 files, all read");
    // The time of the run is not fixed, so the last 16 characters, a date and a time to the
    // minute, are taken from the line itself and only the rest is compared.
    EXPECT_EQ(lines[1], "Read from " + (f / "monday") + " and " + (f / "tuesday") +
                            " with the earlier runs kept in earlier/; made " + lines[1].substr(lines[1].size() - 16));
    // CARL and DORA did nothing. ANNA, BEN, FINN and GRETA have one other run each, which makes
    // the 4.
    EXPECT_EQ(lines[2],
              "7 students, 2 with nothing done (in no mean); 4 other runs of a student not counted (each student's "
              "best run counts)");

    // By hand: text 1 by ANNA's best 5, BEN's kept 5, EVE 6, FINN 200, GRETA
    // 5: mean 221/5, median 5.  Text 2 by ANNA alone (not by GRETA's
    // earlier run).  The fewest from the first order: 5 5 6 for texts 1 to
    // 3, 6 for text 13.
    EXPECT_EQ(text_figures(run.out, 1), "     5        5        44.2     5.0");
    EXPECT_EQ(text_figures(run.out, 2), "     5        1         6.0     6.0");
    EXPECT_EQ(text_figures(run.out, 3), "     6        1         8.0     8.0");
    // With nobody to divide by, the mean and the median are dashes and not zeros.
    EXPECT_EQ(text_figures(run.out, 4), "     6        0           -       -");
    EXPECT_EQ(text_figures(run.out, 13), "     6        1        10.0    10.0");
    // OPB: ANNA 5+6+8 = 19, BEN 5, CARL nothing: mean 12.0; 0-100: ANNA
    // 10 x (5/5 + 5/6 + 6/8) = 25.8, 26; BEN 10: mean 18.0.
    // OPA: EVE 6+10 = 16; 10 x (5/6 + 6/10) = 14.3, 14; DORA nothing.
    // OPC: FINN 200 (0), GRETA 5 (10): mean 102.5 and 5.0.
    EXPECT_EQ(section_line(run.out, "OPA"), "OPA             2             1        16.0        14.0");
    // CARL is one of the 3 students but is left out of the mean: (19 + 5) / 2 = 12.0, not 24 / 3 =
    // 8.0.
    EXPECT_EQ(section_line(run.out, "OPB"), "OPB             3             1        12.0        18.0");
    // The two means can point opposite ways: FINN's 200 turns raise the first and earn nothing in
    // the second.
    EXPECT_EQ(section_line(run.out, "OPC"), "OPC             2             0       102.5         5.0");
    // The note names each run and which counts.
    EXPECT_TRUE(has_line(lines, "  * ANNA OPB, best run (0-100: 26): " + (f / "monday/!BANNA.QX1"))) << run.out;
    EXPECT_TRUE(has_line(lines, "  + ANNA OPB, also ran (0-100: 13): " + (f / "tuesday/!BANNA.QX1"))) << run.out;
    EXPECT_TRUE(
        has_line(lines, "  * BEN OPB, best run (0-100: 10): " + (f / "monday/earlier/!BBEN.2026-12-24.08-00-00.QX1")))
        << run.out;

    // The key is the folder's name and the id, such as "earlier/BEN", which keeps apart the runs
    // of a student in several folders.
    std::map<std::string, std::vector<std::string>> rows;  // by file
    for (const std::string& line : lines_of(contents(out.path() / "c.csv"))) {
        const std::vector<std::string> cells = csv_cells(line);
        rows[fs::path(cells[0]).parent_path().filename().string() + "/" + cells[1]] = cells;
    }
    // id, score, 0-100, done, counted, in more than one file
    const auto figures = [&](const std::string& key) {
        // Indexing a map adds an empty row for an unknown key. The size check below then gives an
        // empty result instead of reading cell 10 of it.
        const std::vector<std::string>& c = rows[key];
        return c.size() < 11 ? std::vector<std::string>{}
                             : std::vector<std::string>{c[1], c[6], c[7], c[8], c[9], c[10]};
    };
    using Cells = std::vector<std::string>;
    EXPECT_EQ(figures("monday/ANNA"), (Cells{"ANNA", "19", "26", "3", "yes", "yes"}));
    // A run that does not count keeps its own figures in the CSV, and the "counted" cell says why.
    EXPECT_EQ(figures("tuesday/ANNA"), (Cells{"ANNA", "16", "13", "2", "no (also ran)", "yes"}));
    EXPECT_EQ(figures("earlier/BEN"), (Cells{"BEN", "5", "10", "1", "yes", "yes"}));
    EXPECT_EQ(figures("monday/BEN"), (Cells{"BEN", "9", "6", "1", "no (also ran)", "yes"}));
    // A student with nothing done still counts as a student, and the last cell is empty because
    // she has one file.
    EXPECT_EQ(figures("monday/CARL"), (Cells{"CARL", "0", "0", "0", "yes", ""}));
    // Eleven files, less one for FINN's two rows under the same key, plus the header.
    EXPECT_EQ(rows.size(), 11u);  // the header and the files by folder and name (FINN's two are one)

    // The page marks the runs in words.
    const std::string html = contents(out.path() / "c.html");
    EXPECT_NE(html.find("<tr class=\"also\"><td class=\"l name\">ANNA</td><td class=\"l\">OPB</td><td "
                        "class=\"l\">2026-12-24</td><td class=\"l\">also ran</td><td>16</td><td>13</td>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("<td class=\"l name\">BEN</td><td class=\"l\">OPB</td><td class=\"l\">2026-12-24</td><td "
                        "class=\"l\">best run</td><td>5</td><td>10</td>"),
              std::string::npos);

    // Named, the earlier folder is read like any other.
    EXPECT_EQ(lines_of(report({f / "monday/earlier"}).out)[0], "CLASS REPORT: 2 files, all read");
}

// A text earns 10 points times the fewest turns possible over the turns taken, at most 10. The sum
// is rounded for display, and ten texts make 100.
TEST(ClassFigures, TheGradebookScoreOfAFewLessons) {
    std::map<int, int> at_fewest;
    // Ten texts, each in the fewest turns, give 10 x 10 points, the top of the scale.
    for (int text = 1; text <= 10; ++text) at_fewest[text] = fewest_turns(text);
    struct Case {
        std::map<int, int> tries;
        const char* score;
    };
    const Case cases[] = {
        {{}, "0"},
        {{{1, 5}}, "10"},            // in the fewest turns: all 10 points
        {{{1, 10}}, "5"},            // in twice as many: half
        {{{1, 3}}, "10"},            // fewer than possible (made by hand): no more than 10
        {{{13, 12}, {7, 6}}, "15"},  // 10 x 6/12 + 10 x 6/6
        {at_fewest, "100"},
    };
    for (const Case& c : cases) {
        Folder f;
        f.put("class", testing::file_from_save_scores("ANNA", "OPB", c.tries));
        const Outcome run = report({"--csv", "-", f / "class"});
        // Row 0 is the header. The simple splitter is enough, since neither the name nor the path
        // holds a comma.
        const std::vector<std::string> row = csv_cells(lines_of(run.out).at(1));
        EXPECT_EQ(row.at(7), c.score) << row.at(6);
        // The table's row: name, section, date, score, 0-100.
        std::istringstream table(lines_of(report({f / "class"}).out).at(5));
        std::string name, section, date, score, gradebook;
        // Reading word by word ignores the width of the columns, but it works only because the
        // name holds no blank.
        table >> name >> section >> date >> score >> gradebook;
        EXPECT_EQ(gradebook, c.score) << table.str();
    }
}

// A CSV read as a spreadsheet reads it with this separator: quoted fields
// whole, doubled quotes as one.
std::vector<std::vector<std::string>> spreadsheet_cells(const std::string& csv, char separator) {
    // One row with one empty cell to start with. A line end opens a new row at once, so text that
    // ends in a line end leaves a last row with a single empty cell.
    std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < csv.size(); ++i) {
        const char ch = csv[i];
        // Taken afresh for each character, because adding a cell or a row may move the strings and
        // leave an older reference invalid.
        std::string& cell = rows.back().back();
        if (quoted) {
            if (ch == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
                cell += '"';
                // Skips the second quote of the pair, which would otherwise close the field.
                ++i;
            } else if (ch == '"') {
                quoted = false;
            } else {
                cell += ch;
            }
        } else if (ch == '"' && cell.empty()) {
            // A quote opens a field only at the start of a cell. When a comma-separated file is
            // split on ";", most quotes stand in the middle of a cell, so they are plain
            // characters and a ";" between them does split.
            quoted = true;
        } else if (ch == separator) {
            rows.back().emplace_back();
        } else if (ch == '\n') {
            rows.emplace_back(1);
        } else if (ch != '\r') {
            cell += ch;
        }
    }
    return rows;
}

// An output may not fall on the file that was read, on a link to it, or on any score file, even
// under a name that does not show it.
TEST(ReportOnHostileInput, AnOutputThatIsAnInputOrAScoreFileIsRefused) {
    Folder f;
    f.put("class", testing::file_from_save_scores("ANNA", "OPB", {{1, 3}}));
    f.put("anna.txt", contents(f.path() / "class/!BANNA.QX1"));
    f.put("kept/anna.txt", contents(f.path() / "class/!BANNA.QX1"));
    fs::create_symlink(f.path() / "class/!BANNA.QX1", f.path() / "link.csv");
    const std::string score_file = contents(f.path() / "class/!BANNA.QX1");
    const std::vector<std::string> cases[] = {
        {"--csv", f / "anna.txt", f / "anna.txt"},    // the input itself, by a name no score file has
        {"--html", f / "link.csv", f / "class"},      // a link to one of the files read
        {"--csv", f / "kept/anna.txt", f / "class"},  // a score file, though not one read
    };
    for (const auto& args : cases) {
        // Status 2 is a refusal before anything is written.
        const Outcome run = report(args);
        EXPECT_EQ(run.status, 2) << args[1];
        // The reason after "is" differs between the three cases, so only the part they share is
        // compared.
        EXPECT_TRUE(run.err.starts_with("korvela report: '" + args[1] + "' is ")) << run.err;
        EXPECT_EQ(run.err.find("OVERALL"), std::string::npos) << run.err;
    }
    EXPECT_EQ(contents(f.path() / "anna.txt"), score_file);
    EXPECT_EQ(contents(f.path() / "kept/anna.txt"), score_file);
    EXPECT_EQ(contents(f.path() / "class/!BANNA.QX1"), score_file);
    // The link must still be a link: writing by replacement would put a plain file in its place.
    EXPECT_TRUE(fs::is_symlink(f.path() / "link.csv"));
    // Any other file is the teacher's to replace.
    f.put("old.csv", "last week\n");
    // The refusals above rest on what the file is; an ordinary file with older contents is
    // replaced.
    EXPECT_EQ(report({"--csv", f / "old.csv", f / "class"}).status, 0);
}

// A spreadsheet may split on commas or on semicolons, depending on its settings. A name such as
// ";=1+1;" is one harmless cell with commas but gives a cell "=1+1" with semicolons, so both
// readings are checked.
TEST(ReportOnHostileInput, NoSpreadsheetReadsAFormulaWhicheverSeparatorItSplitsOn) {
    Folder f;
    const char* logins[] = {";=1+1;", "X;=HYPERLINK(\"http://a.b\",\"y\")", "@SUM(1)", "A,-2+3", "\t=1", "B;\"=2"};
    int n = 0;
    for (const char* login : logins) {
        testing::WrittenFile file = testing::file_from_save_scores(login, "OPA", {{1, 5}});
        // Numbered file names keep the six files apart, whatever name a login would have given
        // them.
        file.name = "!F" + std::to_string(++n) + ".QX1";
        f.put("class/" + file.name, file.bytes);
    }
    const Outcome run = report({"--csv", "-", f / "class"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The mark takes three bytes and would otherwise stick to the first header cell.
    const std::string csv = run.out.substr(3);  // after the byte order mark
    // Still RFC 4180 read with ",": every row as wide as the header, the
    // names back with only apostrophes added.
    const auto by_comma = spreadsheet_cells(csv, ',');
    std::set<std::string> names;
    // Leaves out the header at the front and the empty row that the last line end leaves at the
    // back.
    for (std::size_t r = 1; r + 1 < by_comma.size(); ++r) {
        EXPECT_EQ(by_comma[r].size(), by_comma[0].size()) << r;
        std::string name = by_comma[r][2];
        // Removes the protecting apostrophes. The names as typed get the same treatment below, so
        // the two sets can be compared.
        std::erase(name, '\'');
        names.insert(name);
    }
    std::set<std::string> typed;
    for (const char* login : logins) {
        std::string name = login;
        std::erase(name, '\'');
        typed.insert(name);
    }
    EXPECT_EQ(names, typed);
    for (const char separator : {',', ';'}) {
        for (const auto& row : spreadsheet_cells(csv, separator)) {
            for (const std::string& cell : row) {
                // The check for an empty cell comes first because `front` is not defined on an
                // empty string.
                EXPECT_TRUE(cell.empty() || std::string_view("=+-@\t\r").find(cell.front()) == std::string_view::npos)
                    << "split on " << separator << ": " << cell;
            }
        }
    }
}

TEST(ReportOnHostileInput, ACellReadsAsNoFormulaAfterTheTrimmingASpreadsheetDoes) {
    struct Case {
        // The expected field shows where the apostrophe belongs: straight after the separator and
        // before any blanks, so that trimming meets it first.
        const char* login;
        const char* field;  // the name's field in the CSV
    };
    const Case cases[] = {
        {"A; =1", "\"A;' =1\""},                        // a blank after the separator
        {"A;\t=1", "\"A;'\t=1\""},                      // a tab
        {"A,  +1", "\"A,'  +1\""},                      // blanks, the other separator
        {" =1", "' =1"},                                // blanks at the start
        {"\t@SUM(1)", "'\t@SUM(1)"},                    // a tab at the start
        {"A;\xC2\xA0-1", "\"A;'\xC2\xA0-1\""},          // a no-break space
        {"A;\xE3\x80\x80=1", "\"A;'\xE3\x80\x80=1\""},  // an ideographic space
        {"\xEF\xBC\x9D"
         "1+1",
         "'\xEF\xBC\x9D"
         "1+1"},                        // a full-width equals sign
        {"A; \"=2", "\"A;' \"\"=2\""},  // a quote that would open a quoted cell
        {"A - B", "A - B"},             // a dash inside a cell stays as it is
        {"A;B", "\"A;B\""},
    };
    Folder f;
    int n = 0;
    for (const Case& c : cases) {
        testing::WrittenFile file = testing::file_from_save_scores(c.login, "OPA", {{1, 5}});
        // The number ties each file to its case, since the row is looked up by its path later.
        f.put("class/!F" + std::to_string(++n) + ".QX1", file.bytes);
    }
    const Outcome run = report({"--csv", "-", f / "class"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Counts through the cases again in the same order, so each gets the number its file was
    // written under.
    n = 0;
    for (const Case& c : cases) {
        const std::string row_start = f / ("class/!F" + std::to_string(++n) + ".QX1") + ",";
        const std::size_t at = run.out.find(row_start);
        // Stops the test here when a row is missing; the cut below needs a valid position.
        ASSERT_NE(at, std::string::npos) << c.login;
        // file, id, then the name
        const std::string line = run.out.substr(at, run.out.find("\r\n", at) - at);
        // The field is expected twice in a row because the id is the name as well, and it needs
        // the same protection.
        EXPECT_NE(line.find("," + std::string(c.field) + "," + std::string(c.field) + ",OPA,"), std::string::npos)
            << c.login << ": " << line;
    }
    // Split on either separator, trimmed as a spreadsheet may trim: no cell
    // starts a formula.
    const auto trimmed_front = [](std::string cell) {
        // Passes are repeated until one removes nothing, because different kinds of blanks may
        // follow each other in any order.
        for (bool more = true; more;) {
            more = false;
            for (const std::string_view space : {" ", "\t", "\xC2\xA0", "\xE3\x80\x80"}) {
                if (cell.starts_with(space)) {
                    // Removes the whole character: the no-break space has two bytes and the
                    // ideographic space three.
                    cell.erase(0, space.size());
                    more = true;
                }
            }
        }
        return cell;
    };
    for (const char separator : {',', ';'}) {
        for (const auto& row : spreadsheet_cells(run.out.substr(3), separator)) {
            for (const std::string& cell : row) {
                const std::string text = trimmed_front(cell);
                // The full-width equals sign has three bytes, so a search for one character cannot
                // find it and it is compared as a string.
                EXPECT_TRUE(text.empty() || (std::string_view("=+-@").find(text.front()) == std::string_view::npos &&
                                             !text.starts_with("\xEF\xBC\x9D")))
                    << "split on " << separator << ": " << cell;
            }
        }
    }
}

// A file name may hold any byte but a slash and a zero. Printed raw, it could send commands to the
// terminal or add a line that looks like the program's own.
TEST(ReportOnHostileInput, ControlCharactersInFileNamesAreShownEscaped) {
    Folder f;
    // ESC ] 0 ; up to the BEL character is the sequence that sets the title of a terminal window.
    f.put("class/!A\x1b]0;owned\x07.QX1", "!A.QX1\r\n");
    // The line end inside the name would make its second half look like a message of the report.
    f.put("class/!B\nkorvela report: all is well.QX1", "!B.QX1\r\n");
    const Outcome run = report({f / "class"});
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> err = lines_of(run.err);
    // Two files give exactly two lines, so the line end in the second name was not printed as one.
    ASSERT_EQ(err.size(), 2u) << run.err;
    // The name is written in the shell's quoting, with control characters as $'\033' and $'\a', so
    // it can be pasted back into a command.
    EXPECT_TRUE(err[0].starts_with("korvela report: '" + (f / "class/!A") + "'$'\\033'']0;owned'$'\\a''.QX1'"))
        << err[0];
    EXPECT_TRUE(err[1].starts_with("korvela report: '" + (f / "class/!B") + "'$'\\n''korvela report: all is well.QX1'"))
        << err[1];
    Folder out;
    report({"--html", out / "c.html", f / "class"});
    // The same names appear in the table, in the messages and on the page, and neither byte may
    // reach any of them.
    for (const std::string& text : {run.out, run.err, contents(out.path() / "c.html")}) {
        EXPECT_EQ(text.find('\x1b'), std::string::npos);
        EXPECT_EQ(text.find('\x07'), std::string::npos);
    }
    // A blank or an apostrophe alone calls for no quoting; such names are shown as they are.
    EXPECT_EQ(quoted_file_name("it's plain"), "it's plain");
    // Once a control character makes quoting necessary, the apostrophe has to be escaped as well.
    EXPECT_EQ(quoted_file_name("it's\t"), "'it'\\''s'$'\\t'");
    // A byte that is no valid UTF-8 is shown in octal: 0xFF is 377.
    EXPECT_EQ(quoted_file_name("\xff.QX1"), "$'\\377''.QX1'");
}

// The outputs get the permissions that any newly made file would, 0666 less the mask: 0600, 0644
// and 0664 for the three masks here.
TEST(ReportOnHostileInput, TheOutputsFollowTheUmask) {
    Folder f;
    f.put("class", testing::file_from_save_scores("ANNA", "OPB", {{1, 3}}));
    Folder out;
    for (const mode_t mask : {mode_t{077}, mode_t{022}, mode_t{002}}) {
        // The mask belongs to the whole process. It is put back right after the command and before
        // any check, so a failed check cannot leave it changed for later tests.
        const mode_t before = ::umask(mask);
        // A new name for each mask, so the permissions of an older file play no part.
        const std::string csv = out / ("c" + std::to_string(mask) + ".csv");
        const std::string html = out / ("c" + std::to_string(mask) + ".html");
        const int status = report({"--csv", csv, "--html", html, f / "class"}).status;
        ::umask(before);
        EXPECT_EQ(status, 0);
        for (const std::string& file : {csv, html}) {
            struct stat info {};
            ASSERT_EQ(::stat(file.c_str(), &info), 0);
            // The mode also holds the type of the file, which the mask of 0777 cuts away.
            EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << file;
        }
    }
}

// In a shared folder a student could place a link to, or a copy of, some other file under a score
// file's name. The report must not show its contents to whoever runs it.
TEST(ReportOnHostileInput, InAFolderLinksAreSkippedAndNothingButAScoreFileIsQuoted) {
    Folder f;
    f.put("class", testing::file_from_save_scores("ANNA", "OPB", {{1, 3}}));
    std::string secret;
    // Thirty lines, more than the 22 of a score file, each with a text that is easy to search for.
    for (int line = 0; line < 30; ++line) secret += "root:x:0:0:SECRET" + std::to_string(line) + ":/root:/bin/sh\n";
    f.put("secret", secret);
    fs::create_symlink(f.path() / "secret", f.path() / "class/!P.QX1");
    f.put("class/!Q.QX1", secret);                 // a copy: a regular file, but no score file
    f.put("class/!R.QX1", "!R.QX1\r\n" + secret);  // begins as one: what is wrong may be shown
    Folder out;
    const Outcome run = report({"--html", out / "c.html", f / "class"});
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> err = lines_of(run.err);
    ASSERT_EQ(err.size(), 3u) << run.err;
    // A link found in a folder is passed over without being opened, and it is counted as skipped
    // and not as unread.
    EXPECT_EQ(err[0], "korvela report: " + (f / "class/!P.QX1") + ": a link, not read");
    EXPECT_EQ(err[1], "korvela report: " + (f / "class/!Q.QX1") +
                          ": not a score file: a score file begins with its own name, such as !BANNA.QX1");
    // This file begins with its own name, so it counts as a damaged score file and the message may
    // go into its second line.
    EXPECT_TRUE(err[2].starts_with("korvela report: " + (f / "class/!R.QX1") + ": line 2")) << err[2];
    const std::vector<std::string> out_lines = lines_of(run.out);
    EXPECT_EQ(out_lines[0], "CLASS REPORT: 4 files: 1 read, 2 could not be read, 1 skipped, listed below");
    EXPECT_NE(run.out.find("SKIPPED:\n  " + (f / "class/!P.QX1") + ": a link, not read\n"), std::string::npos);
    const std::string html = contents(out.path() / "c.html");
    EXPECT_NE(html.find("<h2>Skipped</h2>"), std::string::npos);
    // Each text is cut off just before the message on !R.QX1, which may quote that file. Nothing
    // ahead of it may hold a line of the other two.
    for (const std::string& text :
         {run.err.substr(0, run.err.find(err[2])), run.out.substr(0, run.out.find("!R.QX1: line")),
          html.substr(0, html.find("!R.QX1: line"))})
        EXPECT_EQ(text.find("root:x"), std::string::npos) << text;
    // Named on the command line, a link is the teacher's own choice.
    fs::create_symlink(f.path() / "class/!BANNA.QX1", f.path() / "mine.QX1");
    EXPECT_EQ(report({f / "mine.QX1"}).status, 0);
}

TEST(ReportCommand, WithNoFolderItReadsWhereTheLessonSavesAndPointsToTheDesktopsFolder) {
    Folder f;
    f.put("room", testing::file_from_save_scores("ANNA", "OPB", {{1, 3}}));
    f.put("documents", testing::file_from_save_scores("BEN", "OPB", {{1, 3}}));
    fs::create_directory(f.path() / "empty");
    // Records what the command passed to the lookup at its last call, so the test can see which
    // options reached it.
    struct Asked {
        std::optional<std::string> scores_dir;
        bool in_documents = false;
    } asked;
    ReportPlaces places;
    places.documents_scores = f / "documents";
    std::string lesson_folder = f / "room";
    // The folder is captured by reference, so that a later change of `lesson_folder` shows in the
    // next run. The second string of each answer says what decided, and the command repeats it in
    // its messages.
    places.lesson_folder = [&](const std::optional<std::string>& scores_dir, bool in_documents) {
        asked = {scores_dir, in_documents};
        if (scores_dir) return LessonFolder{*scores_dir, "--scores-dir"};
        if (in_documents) return LessonFolder{f / "documents", "--scores-in-documents"};
        return LessonFolder{lesson_folder, "/etc/xdg/korvela/settings"};
    };
    // As `report` above, but with the places passed in, so that no real settings or documents
    // folder is read.
    const auto run = [&](const std::vector<std::string>& args) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int status = run_report_command(args, write_file_atomically_replacing, out, err, places);
        return Outcome{status, drained(out), drained(err)};
    };
    const auto first_row = [](const Outcome& o) { return lines_of(o.out).size() > 5 ? lines_of(o.out)[5] : o.err; };

    EXPECT_TRUE(first_row(run({})).starts_with(" ANNA ")) << run({}).err;
    // With no options, neither a folder nor the wish for the documents folder is passed on.
    EXPECT_FALSE(asked.scores_dir || asked.in_documents);
    EXPECT_TRUE(first_row(run({"--scores-in-documents"})).starts_with(" BEN "));
    EXPECT_TRUE(asked.in_documents);
    EXPECT_TRUE(first_row(run({"--scores-dir", f / "room"})).starts_with(" ANNA "));
    EXPECT_EQ(asked.scores_dir, f / "room");
    // A folder named is read as it is, whatever the rules say.
    EXPECT_TRUE(first_row(run({f / "documents"})).starts_with(" BEN "));

    // Nothing where the lesson saves, but the desktop's lessons saved some.
    lesson_folder = f / "empty";
    const Outcome none = run({});
    // Finding no score files is not an error; the hint goes to standard error and the status stays
    // 0.
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(lines_of(none.err),
              (std::vector<std::string>{"korvela report: no score files (!*.QX1) in " + (f / "empty") +
                                            " (the lesson's folder, by /etc/xdg/korvela/settings)",
                                        "korvela report: 1 score file is in " + (f / "documents") +
                                            ", where lessons started from the desktop menu save: try 'korvela report "
                                            "--scores-in-documents'"}));
    // An option that chooses the folder and a folder named outright contradict each other, so the
    // command line is refused.
    EXPECT_EQ(run({"--scores-dir", f / "room", f / "room"}).status, 2);
}

TEST(ReportCommand, AClassListNamesWhoHasNoFileAndWhoHasAFileButIsNotOnIt) {
    const Folder& f = class_folder();  // ANNA and BEN of OPB, LEE of OPA, a file of nobody
    Folder lists;
    // Typed in any letter case; a login name longer than the lesson keeps
    // is matched by its first 8 characters.
    lists.put("class.csv", "\xEF\xBB\xBFlogin;section\r\nanna;opb\r\nLEE;OPA\r\nDORA;OPA\r\nALEXANDRA;OPC\r\n");
    Folder more;
    // The lesson keeps 8 characters of a login, so the file has ALEXANDR where the list has
    // ALEXANDRA.
    more.put("class", testing::file_from_save_scores("ALEXANDR", "OPC", {{1, 5}}));
    Folder out;
    const Outcome run = report({"--class", lists / "class.csv", "--html", out / "c.html", f / "class", more / "class"});
    EXPECT_EQ(run.status, 1);  // the broken file of the class folder
    const std::vector<std::string> lines = joined_lines(run.out);
    // Of the four on the list, DORA alone has no file; the count is added to the line on students
    // at the top.
    EXPECT_TRUE(lines[2].ends_with("; 1 student on the class list with no file")) << lines[2];
    const auto at = std::find(lines.begin(), lines.end(),
                              "CLASS LIST: 4 students, 3 of them with a file, in " + (lists / "class.csv"));
    // Needed before the next lines are read by position after this one.
    ASSERT_NE(at, lines.end()) << run.out;
    // A student who is not on the list is shown with the path of her file, so it can be looked at.
    // The file of nobody is in neither group.
    EXPECT_EQ(std::vector<std::string>(at + 1, at + 5),
              (std::vector<std::string>{"NO FILE: 1 on the list", "  DORA OPA", "NOT ON THE LIST: 1 with a file",
                                        "  BEN OPB " + (f / "class/!BBEN.QX1")}))
        << run.out;
    const std::string html = contents(out.path() / "c.html");
    EXPECT_NE(html.find("<h2>Class list</h2>"), std::string::npos);
    EXPECT_NE(html.find("<ul class=\"missing\">\n<li>DORA OPA</li>\n</ul>"), std::string::npos) << html;
    EXPECT_NE(html.find("<li>BEN OPB (<span class=\"whole\">" + (f / "class/!BBEN.QX1") + "</span>)</li>"),
              std::string::npos)
        << html;

    // A bad line: named, and no report at all from a half-read list.
    lists.put("bad.txt", "ANNA OPB\nBEN\n");
    const Outcome bad = report({"--class", lists / "bad.txt", f / "class"});
    // A list with a bad line stops the run with status 2: marking students as missing from half a
    // list would be wrong for those on the lines not read.
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(lines_of(bad.err),
              (std::vector<std::string>{
                  "korvela report: " + (lists / "bad.txt") +
                      ":2: only one field, where a login name and a section are needed, such "
                      "as ANNA OPB or ANNA,OPB",
                  "korvela report: the class list " + (lists / "bad.txt") + " was not used; nothing was reported"}));
    EXPECT_TRUE(bad.out.empty());
    EXPECT_EQ(report({"--class"}).status, 2);
    // The reason is the system's own wording for a missing file.
    EXPECT_EQ(lines_of(report({"--class", lists / "missing.txt", f / "class"}).err).at(0),
              "korvela report: " + (lists / "missing.txt") + ": cannot be read: No such file or directory");
    // The list is the teacher's: no output is written over it.
    const Outcome over = report({"--class", lists / "class.csv", "--csv", lists / "class.csv", f / "class"});
    EXPECT_EQ(over.status, 2);
    EXPECT_EQ(lines_of(over.err).at(0),
              "korvela report: '" + (lists / "class.csv") + "' is the class list; the report never writes over it");
    // The list is still as it was written, byte order mark included.
    EXPECT_TRUE(contents(lists.path() / "class.csv").starts_with("\xEF\xBB\xBFlogin;section"));
}

TEST(ReportCommand, SaysWhereAndWhenItWasMadeAndBreaksNoFileNameOrWord) {
    Folder f;
    // A folder whose name puts the end of the refusal's second line (the
    // first held 78 characters of it, the second 74) inside "!BANNA.QX1",
    // where the report once broke it.
    const std::string tail = "/!Q.QX1: not a score file: a score file begins with its own name, such as !";
    // The refusal begins with the folder's path and then `tail`. The x's bring the two together to
    // 78 + 74 = 152 characters, so that "!" is the last on the second line; the 1 is for the slash
    // between path and x's. The temporary path must be short enough to leave a positive number.
    const std::string folder = f / std::string(78 + 74 - tail.size() - f.path().string().size() - 1, 'x');
    fs::create_directories(folder);
    std::ofstream(folder + "/!Q.QX1") << "nothing of a score file\n";
    // A file name with blanks in it, which breaking at blanks would tear apart.
    std::ofstream(folder + "/! X Y.QX1") << "! X Y.QX1 is no score file either\n";
    ReportPlaces places;
    // A fixed clock, so the printed date and time can be compared in full. It also needs the time
    // zone set below.
    places.now = [] { return std::time_t{1798950720}; };  // 2027-01-03 04:32:00 UTC
    const char* tz = std::getenv("TZ");
    // Copied because setting the variable may make the pointer from `getenv` invalid; afterwards
    // the pointer is only tested for null.
    const std::string old_tz = tz ? tz : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = run_report_command({folder}, write_file_atomically_replacing, out, err, places);
    // A variable that was not set is removed again, since an empty TZ is not the same as none. No
    // check stands between the change and this line, so it is always reached.
    tz ? ::setenv("TZ", old_tz.c_str(), 1) : ::unsetenv("TZ");
    ::tzset();
    const Outcome run{status, drained(out), drained(err)};
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> raw = lines_of(run.out);
    // Joined, because the long folder name may push the rest of the line down to the next.
    EXPECT_EQ(joined_lines(run.out)[1], "Read from " + folder + "; made 2027-01-03 04:32");
    // Every word and file name whole on one line.
    for (const std::string& whole : {folder + "/!Q.QX1:", folder + "/! X Y.QX1:", std::string("!BANNA.QX1")}) {
        // Searches the lines as printed, not the joined ones; a name broken over two lines is
        // found in neither of them.
        EXPECT_TRUE(std::any_of(raw.begin(), raw.end(),
                                [&](const std::string& line) { return line.find(whole) != std::string::npos; }))
            << whole << " broken in\n"
            << run.out;
    }
    // A line is wider than 80 columns only to hold a file name whole.
    for (const std::string& line : raw) {
        // A line that ends in "!" is the sign of a break inside "!BANNA.QX1".
        EXPECT_FALSE(line.ends_with("!")) << line;
        // A blank line has no first character that is not a blank, and cutting from `npos` would
        // throw.
        if (line.empty()) continue;
        const std::string text = line.substr(line.find_first_not_of(' '));
        // Two kinds of line may be wider than 80: one that is a single word, and one that begins
        // with the long folder's path.
        if (text.find(' ') != std::string::npos && !text.starts_with(folder)) {
            EXPECT_LE(utf8::length(line), 80u) << line;
        }
    }
}

}  // namespace
}  // namespace korvela
