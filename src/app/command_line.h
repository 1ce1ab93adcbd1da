#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// What the command line asks for.  Options never change how the lesson
// goes, only where it is shown, where its score files go and which of the
// teacher's texts it offers.

namespace korvela {

struct CommandLine {
    enum class Display { automatic, window, terminal };
    Display display = Display::automatic;
    bool fullscreen = false;
    bool whole_scale = false;
    std::optional<std::string> scores_dir;
    bool scores_in_documents = false;
    std::optional<std::string> texts_file;
    bool help = false;
    bool version = false;
};

// The options after the program's name, or the one-line reason they were
// refused (without the program's name in front).
std::variant<CommandLine, std::string> parse_command_line(std::span<const char* const> arguments);

// The --help text, listing every option.
std::string help_text();

std::string version_text(std::string_view version);

}  // namespace korvela
