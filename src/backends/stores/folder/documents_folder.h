#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The folder for score files of a lesson started from the desktop: one of
// its own in the user's documents folder, as the desktop names it.

namespace korvela {

// The user's documents folder: XDG_DOCUMENTS_DIR from user-dirs.dirs in
// `config_home` (XDG_CONFIG_HOME; empty or relative: HOME/.config), else HOME/Documents.
std::filesystem::path documents_folder(std::string_view home, std::string_view config_home);

inline constexpr std::string_view scores_folder_name = "korvela scores";

// documents_folder()/"korvela scores", made (with the documents folder) if
// missing.  Returns an empty path and says why in `error` when it cannot be
// made or HOME is not set.
std::filesystem::path make_documents_scores_folder(std::string_view home, std::string_view config_home,
                                                   std::string& error);

}  // namespace korvela
