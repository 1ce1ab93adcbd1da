#include "backends/stores/folder/settings.h"

#include <fstream>

namespace korvela {

namespace fs = std::filesystem;

namespace {

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string where(const fs::path& file, int line) { return file.string() + ":" + std::to_string(line) + ": "; }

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
        return true;
    }
    if (setting == &settings.lrs_credentials) {
        if (value.starts_with("~/") && home.empty()) {
            settings.problems.push_back(where(file, number) + "lrs-credentials begins with ~ but HOME is not set");
            return true;
        }
        fs::path path = value.starts_with("~/") ? fs::path(home) / text.substr(2) : fs::path(text);
        if (path.is_relative()) path = file.parent_path() / path;
        text = path.lexically_normal().string();
    }
    *setting = text;
    return true;
}

}  // namespace

Settings read_settings_file(const fs::path& file, std::string_view home) {
    Settings settings;
    std::ifstream in(file);
    if (!in) return settings;
    int number = 0;
    for (std::string text; std::getline(in, text);) {
        ++number;
        const std::string_view line = trimmed(text);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            settings.problems.push_back(where(file, number) + "expected NAME = VALUE, such as scores-dir = /srv/class");
            continue;
        }
        const std::string_view name = trimmed(line.substr(0, equals));
        std::string_view value = trimmed(line.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (read_lrs_setting(settings, file, number, name, value, home)) continue;
        if (name != "scores-dir") {
            settings.problems.push_back(where(file, number) + "unknown setting '" + std::string(name) +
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
            folder = fs::path(home) / std::string(value.substr(value.size() > 1 ? 2 : 1));
        } else {
            folder = fs::path(std::string(value));
            if (folder.is_relative()) folder = file.parent_path() / folder;
        }
        settings.scores_dir = folder.lexically_normal().string();
        settings.scores_dir_from = file;
    }
    return settings;
}

std::vector<fs::path> system_settings_files(std::string_view config_dirs) {
    std::vector<fs::path> files;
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

fs::path user_settings_file(std::string_view home, std::string_view config_home) {
    if (config_home.starts_with("/")) return fs::path(config_home) / settings_file_name;
    if (home.empty()) return {};
    return fs::path(home) / ".config" / settings_file_name;
}

Settings read_system_settings(std::string_view config_dirs, std::string_view home) {
    Settings merged;
    for (const fs::path& file : system_settings_files(config_dirs)) {
        Settings one = read_settings_file(file, home);
        if (!merged.scores_dir && one.scores_dir) {
            merged.scores_dir = one.scores_dir;
            merged.scores_dir_from = one.scores_dir_from;
        }
        for (auto setting : {&Settings::lrs_endpoint, &Settings::lrs_credentials, &Settings::lrs_home_page})
            if (!(merged.*setting)) merged.*setting = one.*setting;
        merged.problems.insert(merged.problems.end(), one.problems.begin(), one.problems.end());
    }
    return merged;
}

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
