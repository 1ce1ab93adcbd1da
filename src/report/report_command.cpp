/*
 * Runs the class report from the command line: arguments become options and paths, paths become a
 * list of score files, the bytes of each file go to a ClassReportBuilder, and the finished report
 * is written as CSV, as HTML and as a printed table. What can refuse the command line (a bad
 * option, a missing path, an output that would land on an input, a bad class list) is settled
 * before the first score file reaches the builder and before any report is written. Found carries
 * the files, the skipped links and the files' device and inode numbers from the search to the
 * later steps.
 */
#include "report/report_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>

#include "console/utf8.h"
#include "record/name_judge.h"
#include "report/class_list.h"
#include "report/class_report.h"
#include "report/report_csv.h"
#include "report/report_html.h"
#include "report/report_table.h"
#include "report/score_file_intake.h"
#include "report/score_file_reader.h"

namespace korvela {

namespace fs = std::filesystem;

namespace {

// Printed for --help only; a bad command line gets one line and a hint instead. The option names
// and exit statuses here repeat what parse and run_report_command do, so a change there needs one
// here.
constexpr const char* usage =
    "usage: korvela report [--csv FILE] [--html FILE] [--class FILE] [DIR|FILE]...\n"
    "\n"
    "Reads the score files (!*.QX1) in each folder and each file named, and\n"
    "prints the class report: one row per file with the score and a 0-100\n"
    "figure, then each text's tries beside the fewest possible and each\n"
    "section's mean score.  Each student counts once, from her best run: the\n"
    "highest 0-100 figure (of two alike the latest); her other runs (also those\n"
    "an older lesson kept in a folder's earlier/) are listed as \"also ran\".\n"
    "With no folder named it reads the folder the lesson saves to, found the\n"
    "same way: --scores-dir, KORVELA_SCORES_DIR, the settings files, else the\n"
    "current folder.\n"
    "  --csv FILE              also write the students' table as CSV for a\n"
    "                          spreadsheet or a gradebook\n"
    "  --html FILE             also write the report as a web page with charts\n"
    "  --class FILE            the class list: one student a line, the login name\n"
    "                          and the section (ANNA OPB, ANNA,OPB or ANNA;OPB);\n"
    "                          the report names who on it has no file and who\n"
    "                          has a file but is not on it\n"
    "  --scores-dir DIR        read DIR, as the lesson would save there\n"
    "  --scores-in-documents   read the folder the desktop menu's lessons use\n"
    "A FILE of - means standard output (the printed report is then left out).\n"
    "Exit status: 0, 1 when a file could not be read, 2 for a bad command line\n"
    "or an output that cannot be written.\n";

// What parse makes of the arguments. An optional without a value means the option was not given;
// parse refuses empty values, so one that is set holds at least one character.
struct Options {
    std::optional<std::string> csv;
    std::optional<std::string> html;
    std::optional<std::string> class_list;
    std::optional<std::string> scores_dir;
    bool in_documents = false;
    std::vector<std::string> paths;
};

// "--name" or "--name=...".
bool is_option(const std::string& arg, std::string_view name) {
    // The size test comes first, so the index is read only when something follows the name.
    // "--class=x" matches "--class", while "--classes" does not, since an "e" stands where "="
    // must.
    return arg.starts_with(name) && (arg.size() == name.size() || arg[name.size()] == '=');
}

// The value of the option at args[i], after its "=" or as the next
// argument (then i moves to it); nothing when there is none or it is empty.
std::optional<std::string> option_value(const std::vector<std::string>& args, std::size_t& i) {
    const std::string& arg = args[i];
    const std::size_t equals = arg.find('=');
    if (equals == std::string::npos && i + 1 == args.size()) return std::nullopt;
    // The next argument is taken whatever it looks like, and i then rests on it, so the loop in
    // parse goes on after the value.
    std::string value = equals == std::string::npos ? args[++i] : arg.substr(equals + 1);
    if (value.empty()) return std::nullopt;
    return value;
}

// Nothing when the command line is bad; the reason is then in `error`.
std::optional<Options> parse(const std::vector<std::string>& args, std::string& error, bool& help) {
    // Arguments are taken from left to right and the first bad one ends the parse; the checks
    // between options wait until all are read, as the order on the command line is free. An option
    // given twice keeps its last value.
    Options options;
    bool paths_only = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument count as paths. After "--" so does everything else,
        // which is how a file whose name begins with a dash can be named.
        if (paths_only || arg.empty() || arg[0] != '-' || arg == "-") {
            options.paths.push_back(arg);
            continue;
        }
        if (arg == "--") {
            paths_only = true;
        } else if (arg == "--help" || arg == "-h") {
            // Returns at once, so what follows is not looked at: "--help --bogus" prints the help,
            // but "--bogus --help" has already failed.
            help = true;
            return options;
        } else if (arg == "--scores-in-documents") {
            options.in_documents = true;
        } else if (is_option(arg, "--scores-dir") || is_option(arg, "--class")) {
            const bool folder = arg.starts_with("--scores-dir");
            std::optional<std::string> value = option_value(args, i);
            if (!value) {
                error = folder ? "--scores-dir needs a folder" : "--class needs the class list's file";
                return std::nullopt;
            }
            (folder ? options.scores_dir : options.class_list) = std::move(value);
        } else if (arg == "--csv" || arg == "--html" || arg.starts_with("--csv=") || arg.starts_with("--html=")) {
            const bool csv = arg.starts_with("--csv");
            const std::size_t equals = arg.find('=');
            std::string value;
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // A next argument of "-" has to be accepted here, since it stands for standard
                // output.
                value = args[++i];
            } else {
                error = arg + " needs a file name (or - for standard output)";
                return std::nullopt;
            }
            if (value.empty()) {
                // With "--csv=" this cuts the message back to "--csv"; with a separate empty
                // argument equals is npos and substr gives the whole of arg, so both forms read
                // the same.
                error = arg.substr(0, equals) + " needs a file name (or - for standard output)";
                return std::nullopt;
            }
            (csv ? options.csv : options.html) = value;
        } else {
            error = "unknown option '" + quoted_file_name(arg) + "'";
            return std::nullopt;
        }
    }
    // Also catches "-" given to both, which would run the CSV and the web page together on
    // standard output.
    if (options.csv && options.html && *options.csv == *options.html) {
        error = "--csv and --html name the same file '" + quoted_file_name(*options.csv) + "'";
        return std::nullopt;
    }
    // Goes by the last part of the name alone and so works for an output that does not exist yet;
    // output_refusal later looks at what is already on the disk.
    for (const auto& output : {options.csv, options.html}) {
        if (output && *output != "-" && is_score_file_name(fs::path(*output).filename().string())) {
            error =
                "'" + quoted_file_name(*output) + "' is a score file's name; the report never writes over a score file";
            return std::nullopt;
        }
    }
    if (options.scores_dir && !options.paths.empty()) {
        error = "--scores-dir and a folder or file named: give one of them";
        return std::nullopt;
    }
    return options;
}

// Filled by find_files and its helpers, then only read. Paths in from_folders are the same
// normalized ones as in files, so a path from files can be looked up there directly.
struct Found {
    std::vector<fs::path> files;
    std::vector<FileNote> skipped;
    std::set<fs::path> from_folders;  // opened without following a link
    bool earlier_read = false;        // a folder's earlier/ among them
    // Device and inode of each file that stat could reach, for output_refusal: they stay the same
    // under another name or through a link, where a comparison of paths would miss it.
    std::set<std::pair<dev_t, ino_t>> identities;
    // Folders that failed to open or broke off partway; any at all turns the exit status to 1.
    int folders_unread = 0;
};

// Adds a file unless it was reached before. The path with its links resolved decides that, so
// "a/../x" and "x" are one file; the first way it was reached is kept, and with it whether links
// are followed when it is opened.
void add_file(const fs::path& path, Found& found, std::set<fs::path>& seen, bool in_folder) {
    std::error_code ec;
    fs::path identity = fs::weakly_canonical(path, ec);
    if (ec) identity = path;
    if (!seen.insert(identity).second) return;
    found.files.push_back(path.lexically_normal());
    if (in_folder) found.from_folders.insert(found.files.back());
    // A failure here is not reported: the file stays in the list and the attempt to read it gives
    // the reason.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) found.identities.insert({info.st_dev, info.st_ino});
}

// A folder's own score files, not following links; false when the folder
// could not be read to the end.
bool add_folder(const fs::path& folder, Found& found, std::set<fs::path>& seen, std::FILE* err) {
    std::error_code ec;
    std::vector<fs::path> in_folder;
    // An error while opening or stepping also ends the loop, and ec is then the only thing that
    // tells it from a normal end. What was gathered until then is still added below.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!is_score_file_name(it->path().filename().string())) continue;
        // Has its own error code, so that trouble with one entry does not stop the walk or mark
        // the whole folder as unread.
        std::error_code link_ec;
        if (it->is_symlink(link_ec)) {
            found.skipped.push_back({quoted_file_name(it->path().lexically_normal().string()), "a link, not read"});
            continue;
        }
        in_folder.push_back(it->path());
    }
    if (ec && err) {
        std::fprintf(err, "korvela report: %s: the folder cannot be read: %s\n",
                     quoted_file_name(folder.string()).c_str(), ec.message().c_str());
    }
    // A directory gives its entries in no set order; sorting makes the messages and the order of
    // reading the same on each run.
    std::sort(in_folder.begin(), in_folder.end());
    for (const fs::path& path : in_folder) add_file(path, found, seen, true);
    return !ec;
}

// The files to read, each once however it was reached; nothing when a path
// does not exist (a bad command line).  In a folder its own regular files
// are read (the lesson keeps a student's earlier runs there too, under
// names of their own), and those in its earlier/, where lessons before kept
// them (whatever their names, every score file there is one); a
// link is skipped (it may point anywhere) and other folders in it are left
// alone.
std::optional<Found> find_files(const std::vector<std::string>& paths, std::FILE* err) {
    Found found;
    std::set<fs::path> seen;
    for (const std::string& name : paths) {
        std::error_code ec;
        // Follows links, so a link named on the command line is read. Below, symlink_status looks
        // at earlier/ itself, so a link in its place is noticed and skipped.
        const fs::file_status status = fs::status(name, ec);
        if (!fs::exists(status)) {
            if (err) std::fprintf(err, "korvela report: %s: no such file or folder\n", quoted_file_name(name).c_str());
            return std::nullopt;
        }
        if (!fs::is_directory(status)) {
            add_file(name, found, seen, false);
            continue;
        }
        if (!add_folder(name, found, seen, err)) ++found.folders_unread;
        const fs::path earlier = fs::path(name) / earlier_folder;
        const fs::file_status earlier_status = fs::symlink_status(earlier, ec);
        if (fs::is_symlink(earlier_status)) {
            found.skipped.push_back({quoted_file_name(earlier.lexically_normal().string()), "a link, not read"});
        } else if (fs::is_directory(earlier_status)) {
            found.earlier_read = true;
            if (!add_folder(earlier, found, seen, err)) ++found.folders_unread;
        }
    }
    std::sort(found.skipped.begin(), found.skipped.end(),
              [](const FileNote& a, const FileNote& b) { return a.name < b.name; });
    return found;
}

// The file's bytes, at most one more than `limit` (a score file's largest
// unless told), and its size; never written to.  Nothing when it cannot be
// read; the reason is in `error`.
std::optional<std::string> file_bytes(const fs::path& path, std::uintmax_t& size, std::string& error,
                                      bool no_links = false, std::size_t limit = largest_score_file) {
    // O_NONBLOCK keeps the open from waiting on a named pipe with no writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. With no_links the open itself fails with ELOOP
    // on a link, so a file swapped for a link after the folder was listed is still not followed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (no_links ? O_NOFOLLOW : 0));
    if (fd < 0) {
        error = errno == ELOOP && no_links ? "a link, not read" : std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    // Asks about the open descriptor and not the path, so the file checked is the very one read
    // below.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = "not a plain file";
        return std::nullopt;
    }
    // The one byte over the limit shows a file that is too large without reading all of it. With a
    // limit of 100, a file of 5000 bytes gives 101 bytes here and a size of 5000.
    std::string bytes(limit + 1, '\0');
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
        // A read broken off by a signal has failed at nothing and is tried again; a short read
        // just goes round the loop for the rest.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Taken before the close, which may set errno itself.
            error = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    ::close(fd);
    bytes.resize(have);
    // The larger of the two, as the file may have grown since fstat: callers compare size with the
    // limit, and it must not be less than what was read.
    size = std::max<std::uintmax_t>(static_cast<std::uintmax_t>(info.st_size), have);
    return bytes;
}

// Standard output, or a file through the writer.
bool write_output(const std::string& name, std::string_view bytes, const FileWriter& write_file, std::FILE* out,
                  std::FILE* err) {
    // A name of "-" goes to out and never reaches write_file. The writer gives 0 for success and
    // otherwise an errno value, which is printed as its message.
    if (name == "-") {
        // The flush belongs to the test: fwrite may only fill the buffer, and a full disk or
        // closed pipe then shows up only here.
        if (std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0) return true;
        std::fprintf(err, "korvela report: standard output: %s\n", std::strerror(errno));
        return false;
    }
    const int error = write_file(name, bytes);
    if (error != 0)
        std::fprintf(err, "korvela report: %s: cannot be written: %s\n", quoted_file_name(name).c_str(),
                     std::strerror(error));
    return error == 0;
}

// Why an output may not be written where it is named: it is one of the
// files read (by any name or link), or a score file by its content.  The
// content itself is never shown.
std::optional<std::string> output_refusal(const std::string& name, const Found& found) {
    if (name == "-") return std::nullopt;
    struct stat info {};
    // An output that stat cannot find has nothing in it to lose, so it is not refused.
    if (::stat(name.c_str(), &info) != 0) return std::nullopt;
    const std::string shown = "'" + quoted_file_name(name) + "'";
    // Comes before the test for a regular file and before any reading, as it needs only the
    // numbers from stat.
    if (found.identities.count({info.st_dev, info.st_ino}))
        return shown + " is one of the score files read; the report never writes over a score file";
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    std::uintmax_t size = 0;
    std::string ignored;
    const std::optional<std::string> bytes = file_bytes(name, size, ignored);
    // Finds a score file under any name by parsing it. One over the size limit was read only in
    // part and is not tried.
    if (bytes && size <= largest_score_file && std::holds_alternative<StudentScores>(read_score_file(*bytes)))
        return shown + " is a score file; the report never writes over a score file";
    return std::nullopt;
}

// A folder or file named, as the report names where it read: in full, so
// that "." says which folder it was.
std::string shown_place(const std::string& name) {
    std::error_code ec;
    fs::path path = fs::absolute(name, ec);
    if (ec) path = name;
    std::string shown = path.lexically_normal().string();
    // Normalizing "/home/t/class/." leaves "/home/t/class/"; without the cut, "class" and "class/"
    // would be listed as two places. The size test keeps "/" whole.
    if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    return quoted_file_name(shown);
}

// The local date and time to the minute: "2027-01-03 04:32".
std::string made_at(std::time_t when) {
    std::tm local{};
    char text[32] = "";
    // When the time cannot be converted the text stays empty, which the report takes as a time not
    // known.
    if (localtime_r(&when, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// Gives either the list or the lines that say what is wrong with it. Trouble with the file itself
// takes the same form as a bad line, so the caller has one case to handle.
ClassListReading read_class_list_file(const std::string& path) {
    const std::string shown = quoted_file_name(path);
    std::uintmax_t size = 0;
    std::string error;
    const std::optional<std::string> bytes = file_bytes(path, size, error, false, largest_class_list);
    if (!bytes) return std::vector<std::string>{shown + ": cannot be read: " + error};
    if (size > largest_class_list)
        return std::vector<std::string>{shown + ": " + std::to_string(size) +
                                        " bytes, more than any class list (at most " +
                                        std::to_string(largest_class_list) + ")"};
    return read_class_list(shown, *bytes);
}

// Whether two names are one file (by any name or link).
bool same_file(const std::string& a, const std::string& b) {
    struct stat one {
    }, other{};
    // A file that does not exist is no match, so an output still to be created passes. The "-" of
    // standard output is ruled out first, or a file of that name would be compared.
    return a != "-" && ::stat(a.c_str(), &one) == 0 && ::stat(b.c_str(), &other) == 0 && one.st_dev == other.st_dev &&
           one.st_ino == other.st_ino;
}

// Only prints; the caller must return 2 itself.
void refuse_command_line(std::FILE* err, const std::string& error) {
    std::fprintf(err, "korvela report: %s\nTry 'korvela report --help' for more information.\n", error.c_str());
}

}  // namespace

// Gives a plain name back unchanged, even one with spaces or quotes. Otherwise ordinary stretches
// go in '...' and special characters in $'...', as a shell such as bash reads them: an a, a
// newline and a b become 'a'$'\n''b'.
std::string quoted_file_name(std::string_view name) {
    const auto special = [](char32_t ch, std::size_t bytes) {
        // Control characters, DEL and the range 0x80 to 0x9f. A value of 0x80 or more from a
        // single byte is no valid UTF-8, which needs two or more bytes for it, so such a byte is
        // escaped as well.
        return ch < 0x20 || ch == 0x7f || (ch >= 0x80 && ch < 0xa0) || (bytes == 1 && ch >= 0x80);
    };
    bool plain = true;
    for (std::size_t pos = 0; pos < name.size() && plain;) {
        const std::size_t start = pos;
        const char32_t ch = utf8::next(name, pos);
        plain = !special(ch, pos - start);
    }
    if (plain) return std::string(name);
    std::string out;
    bool in_quotes = false;
    for (std::size_t pos = 0; pos < name.size();) {
        const std::size_t start = pos;
        const char32_t ch = utf8::next(name, pos);
        if (special(ch, pos - start)) {
            if (in_quotes) out += '\'';
            in_quotes = false;
            out += "$'";
            for (std::size_t i = start; i < pos; ++i) {
                // Unsigned, since a plain char may be negative from 0x80 up and would print as a
                // long octal number. Byte 9 picks letters[2] and gives \t; byte 27 has no letter
                // and gives \033.
                const auto byte = static_cast<unsigned char>(name[i]);
                static constexpr std::string_view letters = "abtnvfr";  // \a (7) to \r (13)
                const std::string named =
                    byte >= 7 && byte <= 13 ? std::string("\\") + letters[byte - 7] : std::string();
                char octal[8];
                std::snprintf(octal, sizeof octal, "\\%03o", byte);
                out += named.empty() ? octal : named;
            }
            out += '\'';
            continue;
        }
        if (!in_quotes) out += '\'';
        in_quotes = true;
        if (ch == '\'') {
            // Closes the quotes, adds an escaped quote and opens them again, because nothing can
            // be escaped within '...'; in_quotes therefore stays true.
            out += "'\\''";
        } else {
            out.append(name.substr(start, pos - start));
        }
    }
    if (in_quotes) out += '\'';
    return out;
}

// Returns the exit status. The steps up to the class list only check and can stop with 2; from the
// builder on, a file that cannot be read is noted and the rest go on.
int run_report_command(const std::vector<std::string>& args, const FileWriter& write_file, std::FILE* out,
                       std::FILE* err, const ReportPlaces& places) {
    std::string error;
    bool help = false;
    std::optional<Options> options = parse(args, error, help);
    // Tested before options, which parse also returns for help, so that no file is looked for.
    if (help) {
        std::fputs(usage, out);
        return 0;
    }
    if (!options) {
        refuse_command_line(err, error);
        return 2;
    }
    std::optional<LessonFolder> lesson_folder;
    if (options->paths.empty()) {
        // Asked only when no path was named. The folder then joins paths and is handled like a
        // named one, while lesson_folder stays set so that the message about finding nothing can
        // say which rule chose it.
        lesson_folder = places.lesson_folder ? places.lesson_folder(options->scores_dir, options->in_documents)
                                             : LessonFolder{options->scores_dir.value_or("."), "default"};
        options->paths.push_back(lesson_folder->folder);
    }
    const std::optional<Found> found = find_files(options->paths, err);
    // find_files has already printed the reason.
    if (!found) return 2;
    for (const auto& output : {options->csv, options->html}) {
        if (!output) continue;
        if (const auto refusal = output_refusal(*output, *found)) {
            refuse_command_line(err, *refusal);
            return 2;
        }
    }

    // A class list with a bad line is no list: nothing of it is used.
    std::optional<ClassList> class_list;
    if (options->class_list) {
        ClassListReading reading = read_class_list_file(*options->class_list);
        // Comes before the problems in the list are printed, so an output that names the class
        // list is refused even when the list itself is bad.
        for (const auto& output : {options->csv, options->html}) {
            if (output && same_file(*output, *options->class_list)) {
                refuse_command_line(
                    err, "'" + quoted_file_name(*output) + "' is the class list; the report never writes over it");
                return 2;
            }
        }
        if (auto* problems = std::get_if<std::vector<std::string>>(&reading)) {
            for (const std::string& line : *problems) std::fprintf(err, "korvela report: %s\n", line.c_str());
            std::fprintf(err, "korvela report: the class list %s was not used; nothing was reported\n",
                         quoted_file_name(*options->class_list).c_str());
            return 2;
        }
        class_list = std::move(std::get<ClassList>(reading));
    }

    ClassReportBuilder builder;
    for (const FileNote& note : found->skipped) {
        builder.skip(note);
        std::fprintf(err, "korvela report: %s\n", note.line().c_str());
    }
    for (const fs::path& path : found->files) {
        const std::string shown = quoted_file_name(path.string());
        std::uintmax_t size = 0;
        // Files found in a folder are opened without following links; files named on the command
        // line may be links.
        const std::optional<std::string> bytes = file_bytes(path, size, error, found->from_folders.count(path) > 0);
        if (!bytes) {
            builder.refuse({shown, "cannot be read: " + error});
            std::fprintf(err, "korvela report: %s: cannot be read: %s\n", shown.c_str(), error.c_str());
            continue;
        }
        for (const std::string& line : take_score_file(builder, shown, *bytes, size)) {
            std::fprintf(err, "korvela report: %s\n", line.c_str());
        }
    }
    if (found->files.empty()) {
        if (lesson_folder) {
            std::fprintf(err, "korvela report: no score files (!*.QX1) in %s (the lesson's folder, by %s)\n",
                         quoted_file_name(lesson_folder->folder).c_str(), lesson_folder->rule.c_str());
            if (!places.documents_scores.empty() &&
                fs::path(places.documents_scores) != fs::path(lesson_folder->folder)) {
                // Only looks, to give a hint: without err the search prints nothing, and a folder
                // that does not exist just gives no hint. Nothing found here goes into the report.
                const std::optional<Found> there = find_files({places.documents_scores}, nullptr);
                if (there && !there->files.empty())
                    std::fprintf(err,
                                 "korvela report: %zu score file%s in %s, where lessons started from the "
                                 "desktop menu save: try 'korvela report --scores-in-documents'\n",
                                 there->files.size(), there->files.size() == 1 ? " is" : "s are",
                                 quoted_file_name(places.documents_scores).c_str());
            }
        } else {
            std::fprintf(err, "korvela report: no score files (!*.QX1) found\n");
        }
    }

    ClassReport report = builder.finish();
    // Two paths that come to the same full name, such as "." and the current folder spelled out,
    // are shown once.
    for (const std::string& name : options->paths) {
        std::string place = shown_place(name);
        if (std::find(report.read_from.begin(), report.read_from.end(), place) == report.read_from.end())
            report.read_from.push_back(std::move(place));
    }
    report.earlier_read = found->earlier_read;
    report.made = made_at(places.now ? places.now() : std::time(nullptr));
    // Must follow finish, as the list is held against the finished rows and its result is stored
    // in the report.
    if (class_list) check_class_list(report, std::move(class_list->file), class_list->students);
    bool written = true;
    // The write stands to the left of "&& written", so it is done even after an earlier one
    // failed; the other way round, a failed CSV would also cost the web page.
    if (options->csv) written = write_output(*options->csv, class_report_csv(report), write_file, out, err) && written;
    if (options->html)
        written = write_output(*options->html, class_report_html(report), write_file, out, err) && written;
    // The printed report gives way when an export goes to standard output, so that the CSV or the
    // page comes out with nothing mixed in.
    const bool stdout_taken = (options->csv && *options->csv == "-") || (options->html && *options->html == "-");
    if (!stdout_taken) written = write_output("-", class_report_table(report), write_file, out, err) && written;
    if (!written) return 2;
    // An output that failed has already returned 2, which outweighs the 1 for unread files or
    // folders. Skipped links do not change the status.
    return report.refused.empty() && found->folders_unread == 0 ? 0 : 1;
}

}  // namespace korvela
