#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Settings for a whole room: a system-wide file and a per-user one at the
// desktop's config places, korvela/settings in each.  Lines `NAME = VALUE`
// in UTF-8 (a byte-order mark before them is taken); blank lines and lines
// beginning with # are left out.  Read by the lesson and by the class
// report, so both look in the same folder.  Only a plain file of at most
// largest_settings_file bytes is read: never a pipe (which would hang the
// start) or a device (/dev/zero is endless); what cannot be read is said.

namespace korvela {

inline constexpr std::string_view settings_file_name = "korvela/settings";
inline constexpr std::size_t largest_settings_file = 64 * 1024;

struct Settings {
    std::optional<std::string> scores_dir;
    std::filesystem::path scores_dir_from;  // the file that named it
    // A learning record store for the lesson's statements: its xAPI
    // endpoint, the file with its key and secret (a relative one taken from
    // the settings file's folder), and the home page of the accounts the
    // students' login names are (lrs-endpoint, lrs-credentials, lrs-homepage).
    std::optional<std::string> lrs_endpoint, lrs_credentials, lrs_home_page;
    std::vector<std::string> problems;  // "FILE:LINE: what is wrong" or "FILE: ...", shown_safely
};

// One settings file; a missing file is no settings and no problem, one that
// cannot be read is no settings and a problem.  A relative scores-dir is
// taken from the file's folder; "~/" is HOME.
Settings read_settings_file(const std::filesystem::path& file, std::string_view home);

// The system-wide files, most important first: korvela/settings in each
// folder of XDG_CONFIG_DIRS (`config_dirs`; empty: /etc/xdg).
std::vector<std::filesystem::path> system_settings_files(std::string_view config_dirs);

// The user's file: korvela/settings in XDG_CONFIG_HOME (`config_home`;
// empty or relative: HOME/.config).  Empty when neither is known.
std::filesystem::path user_settings_file(std::string_view home, std::string_view config_home);

// The system-wide files taken together: for each setting the most
// important file that names it.
Settings read_system_settings(std::string_view config_dirs, std::string_view home);

// Where score files go and which rule said so, for the lesson and the report.
struct ScoresFolderChoice {
    std::string folder;  // empty with `documents`: the desktop's folder, still to be found or made
    std::string rule;    // "--scores-dir", "KORVELA_SCORES_DIR", the settings file, "--scores-in-documents", "default"
    bool documents = false;
};

// --scores-dir, then KORVELA_SCORES_DIR, then the user's settings, then the
// system's, then the documents folder when asked for (the desktop menu does),
// then the current folder.
ScoresFolderChoice choose_scores_folder(const std::optional<std::string>& scores_dir, std::string_view environment,
                                        const Settings& user, const Settings& system, bool in_documents);

}  // namespace korvela
