#include "report/report_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include "report/class_report.h"
#include "report/report_csv.h"
#include "report/report_html.h"
#include "report/report_table.h"
#include "report/score_file_intake.h"
#include "report/score_file_reader.h"

namespace korvela {

namespace fs = std::filesystem;

namespace {

constexpr const char* usage =
    "usage: korvela report [--csv FILE] [--html FILE] [DIR|FILE]...\n"
    "\n"
    "Reads the score files (!*.QX1) in each folder (the current one by default)\n"
    "and each file named, and prints the class report: one row per student,\n"
    "then each text's tries and each section's mean score.\n"
    "  --csv FILE   also write the students' table as CSV for a spreadsheet\n"
    "  --html FILE  also write the report as a web page with charts, for printing\n"
    "A FILE of - means standard output (the printed report is then left out).\n"
    "Exit status: 0, 1 when a file could not be read, 2 for a bad command line.\n";

struct Options {
    std::optional<std::string> csv;
    std::optional<std::string> html;
    std::vector<std::string> paths;
};

// Nothing when the command line is bad; the reason is then in `error`.
std::optional<Options> parse(const std::vector<std::string>& args, std::string& error, bool& help) {
    Options options;
    bool paths_only = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (paths_only || arg.empty() || arg[0] != '-' || arg == "-") {
            options.paths.push_back(arg);
            continue;
        }
        if (arg == "--") {
            paths_only = true;
        } else if (arg == "--help" || arg == "-h") {
            help = true;
            return options;
        } else if (arg == "--csv" || arg == "--html" || arg.starts_with("--csv=") || arg.starts_with("--html=")) {
            const bool csv = arg.starts_with("--csv");
            const std::size_t equals = arg.find('=');
            std::string value;
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                error = arg + " needs a file name (or - for standard output)";
                return std::nullopt;
            }
            if (value.empty()) {
                error = arg.substr(0, equals) + " needs a file name (or - for standard output)";
                return std::nullopt;
            }
            (csv ? options.csv : options.html) = value;
        } else {
            error = "unknown option '" + arg + "'";
            return std::nullopt;
        }
    }
    if (options.csv && options.html && *options.csv == *options.html) {
        error = "--csv and --html name the same file '" + *options.csv + "'";
        return std::nullopt;
    }
    for (const auto& output : {options.csv, options.html}) {
        if (output && *output != "-" && is_score_file_name(fs::path(*output).filename().string())) {
            error = "'" + *output + "' is a score file's name; the report never writes over a score file";
            return std::nullopt;
        }
    }
    if (options.paths.empty()) options.paths.push_back(".");
    return options;
}

struct Found {
    std::vector<fs::path> files;
    int folders_unread = 0;
};

void add_file(const fs::path& path, Found& found, std::set<fs::path>& seen) {
    std::error_code ec;
    fs::path identity = fs::weakly_canonical(path, ec);
    if (ec) identity = path;
    if (seen.insert(identity).second) found.files.push_back(path.lexically_normal());
}

// The files to read, each once however it was reached; nothing when a path
// does not exist (a bad command line).
std::optional<Found> find_files(const std::vector<std::string>& paths, std::FILE* err) {
    Found found;
    std::set<fs::path> seen;
    for (const std::string& name : paths) {
        std::error_code ec;
        const fs::file_status status = fs::status(name, ec);
        if (!fs::exists(status)) {
            std::fprintf(err, "korvela report: %s: no such file or folder\n", name.c_str());
            return std::nullopt;
        }
        if (!fs::is_directory(status)) {
            add_file(name, found, seen);
            continue;
        }
        std::vector<fs::path> in_folder;
        for (fs::directory_iterator it(name, ec), end; !ec && it != end; it.increment(ec)) {
            if (is_score_file_name(it->path().filename().string())) in_folder.push_back(it->path());
        }
        if (ec) {
            std::fprintf(err, "korvela report: %s: the folder cannot be read: %s\n", name.c_str(),
                         ec.message().c_str());
            ++found.folders_unread;
        }
        std::sort(in_folder.begin(), in_folder.end());
        for (const fs::path& path : in_folder) add_file(path, found, seen);
    }
    return found;
}

// The file's bytes, at most one more than a score file can have, and its
// size; never written to.  Nothing when it cannot be read; the reason is in
// `error`.
std::optional<std::string> file_bytes(const fs::path& path, std::uintmax_t& size, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = "not a plain file";
        return std::nullopt;
    }
    std::string bytes(largest_score_file + 1, '\0');
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    ::close(fd);
    bytes.resize(have);
    size = std::max<std::uintmax_t>(static_cast<std::uintmax_t>(info.st_size), have);
    return bytes;
}

// Standard output, or a file through the writer.
bool write_output(const std::string& name, std::string_view bytes, FileWriter write_file, std::FILE* out,
                  std::FILE* err) {
    if (name == "-") {
        if (std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0) return true;
        std::fprintf(err, "korvela report: standard output: %s\n", std::strerror(errno));
        return false;
    }
    const int error = write_file(name, bytes);
    if (error != 0)
        std::fprintf(err, "korvela report: %s: cannot be written: %s\n", name.c_str(), std::strerror(error));
    return error == 0;
}

}  // namespace

int run_report_command(const std::vector<std::string>& args, FileWriter write_file, std::FILE* out, std::FILE* err) {
    std::string error;
    bool help = false;
    const std::optional<Options> options = parse(args, error, help);
    if (help) {
        std::fputs(usage, out);
        return 0;
    }
    if (!options) {
        std::fprintf(err, "korvela report: %s\n%s", error.c_str(), usage);
        return 2;
    }
    const std::optional<Found> found = find_files(options->paths, err);
    if (!found) return 2;

    ClassReportBuilder builder;
    for (const fs::path& path : found->files) {
        const std::string shown = path.string();
        std::uintmax_t size = 0;
        const std::optional<std::string> bytes = file_bytes(path, size, error);
        if (!bytes) {
            builder.refuse(shown + ": cannot be read: " + error);
            std::fprintf(err, "korvela report: %s: cannot be read: %s\n", shown.c_str(), error.c_str());
            continue;
        }
        for (const std::string& line : take_score_file(builder, shown, *bytes, size)) {
            std::fprintf(err, "korvela report: %s\n", line.c_str());
        }
    }
    if (found->files.empty()) {
        std::fprintf(err, "korvela report: no score files (!*.QX1) found\n");
    }

    const ClassReport report = builder.finish();
    bool written = true;
    if (options->csv) written = write_output(*options->csv, class_report_csv(report), write_file, out, err) && written;
    if (options->html)
        written = write_output(*options->html, class_report_html(report), write_file, out, err) && written;
    const bool stdout_taken = (options->csv && *options->csv == "-") || (options->html && *options->html == "-");
    if (!stdout_taken) written = write_output("-", class_report_table(report), write_file, out, err) && written;
    if (!written) return 2;
    return report.refused.empty() && found->folders_unread == 0 ? 0 : 1;
}

}  // namespace korvela
