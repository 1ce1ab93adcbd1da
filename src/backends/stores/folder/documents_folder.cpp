#include "backends/stores/folder/documents_folder.h"

#include <fstream>
#include <optional>
#include <system_error>

namespace korvela {
namespace {

// The value of one line `XDG_DOCUMENTS_DIR="$HOME/Documents"` as the desktop
// writes it: in double quotes, either "$HOME" followed by the rest or an
// absolute path, with backslash escapes.  Anything else is not used.
std::optional<std::filesystem::path> documents_entry(std::string_view line, std::string_view home) {
    constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
    if (!line.starts_with(key)) return std::nullopt;
    line.remove_prefix(key.size());
    if (line.size() < 2 || line.front() != '"') return std::nullopt;
    std::string value;
    std::size_t i = 1;
    for (; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        value += line[i];
    }
    if (i == line.size()) return std::nullopt;  // no closing quote
    if (value == "$HOME") return std::filesystem::path(home);
    if (value.starts_with("$HOME/")) return std::filesystem::path(home) / value.substr(6);
    if (value.starts_with("/")) return std::filesystem::path(value);
    return std::nullopt;
}

}  // namespace

std::filesystem::path documents_folder(std::string_view home, std::string_view config_home) {
    // A relative XDG_CONFIG_HOME is to be ignored, like an unset one.
    const std::filesystem::path config =
        config_home.starts_with("/") ? std::filesystem::path(config_home) : std::filesystem::path(home) / ".config";
    std::ifstream dirs(config / "user-dirs.dirs");
    std::optional<std::filesystem::path> found;
    for (std::string line; std::getline(dirs, line);) {
        if (auto entry = documents_entry(line, home)) found = std::move(entry);  // the last one counts
    }
    return found ? *found : std::filesystem::path(home) / "Documents";
}

std::filesystem::path make_documents_scores_folder(std::string_view home, std::string_view config_home,
                                                   std::string& error) {
    if (home.empty()) {
        error = "HOME is not set, so there is no documents folder for the score files";
        return {};
    }
    const std::filesystem::path folder = documents_folder(home, config_home) / scores_folder_name;
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure || !std::filesystem::is_directory(folder)) {
        error = "cannot make the score folder " + folder.string() + ": " +
                (failure ? failure.message() : std::string("it is not a folder"));
        return {};
    }
    return folder;
}

}  // namespace korvela
