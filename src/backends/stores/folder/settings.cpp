/*
 * Reads settings made of NAME = VALUE lines and decides which folder scores go in. A file is read
 * whole into memory, split into lines, and each value is checked and stored in a Settings. Trouble
 * does not stop the reading: it is added as text to the problems list, while a file that is not
 * there gives empty settings and no problem. System files are merged setting by setting, and the
 * final choice ranks the caller's own value, the environment, the user's settings and the
 * system's. No state is kept between calls.
 */
#include "backends/stores/folder/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/safe_text.h"

namespace korvela {

namespace fs = std::filesystem;

namespace {

// Taking "\r" off too lets a file with Windows line ends read the same. The second search cannot
// fail, because the first has already found a character to keep.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string where(const fs::path& file, int line) {
    return shown_safely(file.string()) + ":" + std::to_string(line) + ": ";
}

std::string kind_of(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFDIR: return "a folder";
        case S_IFIFO: return "a pipe";
        case S_IFSOCK: return "a socket";
        case S_IFCHR:
        case S_IFBLK: return "a device";
        default: return "no plain file";
    }
}

// The file's bytes, or nothing with `problem` set when it cannot be read
// (and left empty when it is not there at all).
std::optional<std::string> settings_bytes(const fs::path& file, std::string& problem) {
    // Opened without waiting: a pipe would otherwise hang until a writer came.
    int fd = -1;
    // A signal can interrupt the open before it has done anything, so that one error means trying
    // again.
    do {
        fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Saved at once, because the lstat below may overwrite errno.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return std::nullopt;  // no settings here
        // A folder on the way that this user may not look into (HOME left
        // at another user's home, say) hides whether there is a file at all.
        struct stat there {};
        // If lstat fails as well, the folder hides the file and it counts as absent. If lstat
        // works, the file exists but may not be read, which is reported.
        if (error == EACCES && ::lstat(file.c_str(), &there) != 0) return std::nullopt;
        if (error == ELOOP) {
            problem = "its links make a loop, so it cannot be read";
        } else {
            problem = std::string("cannot be read: ") + std::strerror(error);
        }
        return std::nullopt;
    }
    struct stat status {};
    std::optional<std::string> bytes;
    // Asked of the open descriptor, not the path, so the answer is about the very file that will
    // be read, even if the name is replaced meanwhile.
    if (::fstat(fd, &status) != 0) {
        problem = std::string("cannot be read: ") + std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        problem = "is " + kind_of(status.st_mode) + ", not a settings file; it was not read";
    } else {
        bytes.emplace();
        char buffer[8192];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                problem = std::string("cannot be read: ") + std::strerror(errno);
                // What was read so far is dropped, so that half a file is never taken for the
                // settings.
                bytes.reset();
                break;
            }
            if (got == 0) break;
            bytes->append(buffer, static_cast<std::size_t>(got));
            // Checked after each piece, so memory passes the limit by one buffer at most, even if
            // the file grows while it is read. A file of exactly the limit is accepted.
            if (bytes->size() > largest_settings_file) {
                problem = "is larger than " + std::to_string(largest_settings_file / 1024) +
                          " KB, far more than settings take; it was not read";
                bytes.reset();
                break;
            }
        }
    }
    ::close(fd);
    // An empty file gives an empty string, not nothing.
    return bytes;
}

// The record store's settings; false for a name that is none of them.
bool read_lrs_setting(Settings& settings, const fs::path& file, int number, std::string_view name,
                      std::string_view value, std::string_view home) {
    std::optional<std::string>* setting = name == "lrs-endpoint"      ? &settings.lrs_endpoint
                                          : name == "lrs-credentials" ? &settings.lrs_credentials
                                          : name == "lrs-homepage"    ? &settings.lrs_home_page
                                                                      : nullptr;
    if (!setting) return false;
    std::string text(value);
    if (value.empty()) {
        settings.problems.push_back(where(file, number) + std::string(name) + " needs a value");
        // True although nothing was stored: the name is known, and false would make the caller
        // report it as an unknown setting too.
        return true;
    }
    if (setting == &settings.lrs_credentials) {
        if (value.starts_with("~/") && home.empty()) {
            settings.problems.push_back(where(file, number) + "lrs-credentials begins with ~ but HOME is not set");
            return true;
        }
        // The "~/" must come off before joining, since appending a path that starts with "/" would
        // replace the home folder.
        fs::path path = value.starts_with("~/") ? fs::path(home) / text.substr(2) : fs::path(text);
        // Relative to the settings file's folder, not the current directory: in a file in
        // /srv/conf, "../keys/lrs" becomes /srv/keys/lrs.
        if (path.is_relative()) path = file.parent_path() / path;
        text = path.lexically_normal().string();
    }
    *setting = text;
    return true;
}

}  // namespace

// A name given twice in one file keeps its last good value, because each line overwrites the one
// before. A bad line costs only itself.
Settings read_settings_file(const fs::path& file, std::string_view home) {
    Settings settings;
    std::string problem;
    std::optional<std::string> bytes = settings_bytes(file, problem);
    if (!problem.empty()) settings.problems.push_back(shown_safely(file.string()) + ": " + problem);
    if (!bytes) return settings;
    // An editor that saves "UTF-8 with BOM" puts these three bytes first.
    std::string_view rest = *bytes;
    // Left in place, they would become part of the first line's name, as trimmed() does not remove
    // them.
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
    int number = 0;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view text = rest.substr(0, end);
        // A last line without "\n" must take all that is left: npos + 1 wraps to 0, which would
        // remove nothing and loop for ever.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        // Counted before blank lines and remarks are skipped, so the number matches what an editor
        // shows.
        ++number;
        const std::string_view line = trimmed(text);
        if (line.empty() || line.front() == '#') continue;
        // The first "=" splits the line, so a value may hold more of them: "a = b=c" gives "a" and
        // "b=c".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            settings.problems.push_back(where(file, number) + "expected NAME = VALUE, such as scores-dir = /srv/class");
            continue;
        }
        const std::string_view name = trimmed(line.substr(0, equals));
        std::string_view value = trimmed(line.substr(equals + 1));
        // One pair of quotes comes off after the trimming, so spaces inside them survive. The size
        // check keeps a lone quote from counting as both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (read_lrs_setting(settings, file, number, name, value, home)) continue;
        if (name != "scores-dir") {
            settings.problems.push_back(where(file, number) + "unknown setting '" + shown_safely(name) +
                                        "'; the settings are scores-dir, lrs-endpoint, lrs-credentials and "
                                        "lrs-homepage");
            continue;
        }
        if (value.empty()) {
            settings.problems.push_back(where(file, number) + "scores-dir needs a folder");
            continue;
        }
        fs::path folder;
        if (value == "~" || value.starts_with("~/")) {
            if (home.empty()) {
                settings.problems.push_back(where(file, number) + "scores-dir begins with ~ but HOME is not set");
                continue;
            }
            // "~/scores" drops two characters and "~" only one, as substr(2) on a single character
            // would throw.
            folder = fs::path(home) / std::string(value.substr(value.size() > 1 ? 2 : 1));
        } else {
            folder = fs::path(std::string(value));
            if (folder.is_relative()) folder = file.parent_path() / folder;
        }
        // Normalized as text alone: the disk is not asked, so the folder need not exist.
        settings.scores_dir = folder.lexically_normal().string();
        settings.scores_dir_from = file;
    }
    return settings;
}

std::vector<fs::path> system_settings_files(std::string_view config_dirs) {
    std::vector<fs::path> files;
    // With "/a:b:/c" start goes 0, 3, 5 and then 8, past the size of 7, which ends the loop; "b"
    // is passed over as relative.
    for (std::size_t start = 0; start <= config_dirs.size();) {
        std::size_t end = config_dirs.find(':', start);
        if (end == std::string_view::npos) end = config_dirs.size();
        const std::string_view dir = config_dirs.substr(start, end - start);
        // Relative entries are to be ignored, like unset ones.
        if (dir.starts_with("/")) files.push_back(fs::path(dir) / settings_file_name);
        start = end + 1;
    }
    if (files.empty()) files.push_back(fs::path("/etc/xdg") / settings_file_name);
    return files;
}

// An empty path when neither variable helps; opening it fails with ENOENT, so reading it gives
// empty settings.
fs::path user_settings_file(std::string_view home, std::string_view config_home) {
    if (config_home.starts_with("/")) return fs::path(config_home) / settings_file_name;
    if (home.empty()) return {};
    return fs::path(home) / ".config" / settings_file_name;
}

// The first file that has a setting wins, the reverse of repeated lines within one file. Problems
// are gathered from every file, even one whose values lose.
Settings read_system_settings(std::string_view config_dirs, std::string_view home) {
    Settings merged;
    for (const fs::path& file : system_settings_files(config_dirs)) {
        Settings one = read_settings_file(file, home);
        if (!merged.scores_dir && one.scores_dir) {
            merged.scores_dir = one.scores_dir;
            merged.scores_dir_from = one.scores_dir_from;
        }
        // Each setting is merged alone, so the endpoint may come from one file and the credentials
        // from another.
        for (auto setting : {&Settings::lrs_endpoint, &Settings::lrs_credentials, &Settings::lrs_home_page})
            if (!(merged.*setting)) merged.*setting = one.*setting;
        merged.problems.insert(merged.problems.end(), one.problems.begin(), one.problems.end());
    }
    return merged;
}

// The first source that is given wins, and its name is returned with the folder. An empty
// environment value counts as unset, but an empty `scores_dir` counts as given. Neither of these
// two has "~" expanded here.
ScoresFolderChoice choose_scores_folder(const std::optional<std::string>& scores_dir, std::string_view environment,
                                        const Settings& user, const Settings& system, bool in_documents) {
    if (scores_dir) return {*scores_dir, "--scores-dir"};
    if (!environment.empty()) return {std::string(environment), "KORVELA_SCORES_DIR"};
    if (user.scores_dir) return {*user.scores_dir, user.scores_dir_from.string()};
    if (system.scores_dir) return {*system.scores_dir, system.scores_dir_from.string()};
    if (in_documents) return {"", "--scores-in-documents", true};
    return {".", "default"};
}

}  // namespace korvela
