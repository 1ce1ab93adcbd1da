/*
 * Turns the program's arguments into a CommandLine, or into one refusal message, and builds the
 * help and version texts. A single constexpr table of options drives both parsing and the option
 * list in the help, so the two cannot drift apart. The parser finds the row for an argument,
 * settles whether a value belongs to it, then calls the row's apply function on the result being
 * built. Nothing here prints or exits; every outcome goes back to the caller as a value.
 */
#include "app/command_line.h"

#include <array>

namespace korvela {
namespace {

// One row per option: adding an option is adding a row (and its field).
struct Option {
    // Kept without the leading dashes: the parser strips them before the lookup, and the messages
    // and help add them again.
    std::string_view long_name;
    char short_name;              // 0: none
    // Also decides the parsing: a row with a name here must get a non-empty value, and a row
    // without one refuses a value.
    std::string_view value_name;  // empty: a flag without a value
    std::string_view help;        // a "\n" goes on in the help column
    // The value is a view of the argument's own characters, so a row that keeps it copies it into
    // a string. Flags ignore it.
    void (*apply)(CommandLine&, std::string_view value);
};

// Row order is the order in the help. The lambdas capture nothing, which lets them convert to the
// plain function pointer in Option.
constexpr std::array options{
    Option{"window", 0, "", "use a window; fail when none can be opened",
           [](CommandLine& line, std::string_view) { line.display = CommandLine::Display::window; }},
    Option{"terminal", 0, "", "use this terminal, also where a window could open",
           [](CommandLine& line, std::string_view) { line.display = CommandLine::Display::terminal; }},
    Option{"fullscreen", 0, "", "start the window in full screen",
           [](CommandLine& line, std::string_view) { line.fullscreen = true; }},
    Option{"whole-scale", 0, "",
           "scale the window's screen by whole numbers only\n(sharpest, but it may not fill the window)",
           [](CommandLine& line, std::string_view) { line.whole_scale = true; }},
    Option{"scores-dir", 0, "DIR",
           "keep score files in DIR (by default the folder in\nKORVELA_SCORES_DIR, else in the settings files,\n"
           "else the current folder)",
           [](CommandLine& line, std::string_view dir) { line.scores_dir = std::string(dir); }},
    Option{"scores-in-documents", 0, "",
           "write score files to the folder \"korvela scores\"\nin your documents folder (made if missing),\n"
           "unless the settings name a folder",
           [](CommandLine& line, std::string_view) { line.scores_in_documents = true; }},
    Option{"texts", 0, "FILE", "put the teacher's texts in FILE in slots 14 to 20",
           [](CommandLine& line, std::string_view file) { line.texts_file = std::string(file); }},
    Option{"help", 'h', "", "show this help and exit", [](CommandLine& line, std::string_view) { line.help = true; }},
    Option{"version", 'V', "", "show the version and exit",
           [](CommandLine& line, std::string_view) { line.version = true; }},
};

// Matches whole names only, so an abbreviation such as "vers" finds nothing. The pointer is into
// the static table and stays valid.
const Option* find_long(std::string_view name) {
    for (const Option& option : options)
        if (option.long_name == name) return &option;
    return nullptr;
}

// The test against 0 keeps rows without a short name from ever matching.
const Option* find_short(char name) {
    for (const Option& option : options)
        if (option.short_name != 0 && option.short_name == name) return &option;
    return nullptr;
}

// For example, "option", "--help" and " takes no value" give: option '--help' takes no value.
std::string refusal(std::string_view before, std::string_view argument, std::string_view after = "") {
    std::string out(before);
    out += " '";
    out += argument;
    out += '\'';
    out += after;
    return out;
}

std::string needs_value(const Option& option) {
    std::string text = "option '--";
    text += option.long_name;
    text += "' needs a ";
    text += option.value_name;
    return text;
}

}  // namespace

// The arguments must not include the program's name, which would be refused as an unexpected
// argument. The first problem ends the parsing, and the options applied so far are dropped with
// the local result.
std::variant<CommandLine, std::string> parse_command_line(std::span<const char* const> arguments) {
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        const Option* option = nullptr;
        std::string_view value;
        bool value_attached = false;
        if (argument.starts_with("--") && argument.size() > 2) {
            std::string_view name = argument.substr(2);
            // Only the first '=' splits, so "--texts=a=b" gives the value "a=b".
            if (const auto equals = name.find('='); equals != std::string_view::npos) {
                value = name.substr(equals + 1);
                value_attached = true;
                name = name.substr(0, equals);
            }
            option = find_long(name);
            if (!option) return refusal("unknown option", argument);
        } else if (argument.size() == 2 && argument[0] == '-' && argument[1] != '-') {
            option = find_short(argument[1]);
            if (!option) return refusal("unknown option", argument);
        } else if (argument.starts_with("-")) {
            // Catches what the two forms above leave: "-", "--" and grouped short options such as
            // "-hV".
            return refusal("unknown option", argument);
        } else {
            return refusal("unexpected argument", argument);
        }

        std::string shown = "--";
        shown += option->long_name;
        if (option->value_name.empty()) {
            if (value_attached) return refusal("option", shown, " takes no value");
        } else if (!value_attached) {
            if (i + 1 == arguments.size()) return needs_value(*option);
            // The next argument is taken whatever it looks like, and stepping i keeps it from
            // being parsed as an option itself: "--texts --help" names a file "--help".
            value = arguments[++i];
        }
        // Reached with an empty value by "--texts=" or by an empty next argument.
        if (!option->value_name.empty() && value.empty()) return needs_value(*option);
        // Options apply from left to right, so the last one wins: "--window --terminal" leaves
        // terminal.
        option->apply(line, value);
    }
    return line;
}

std::string help_text() {
    std::string text =
        "Usage: korvela [OPTION]...\n"
        "  or:  korvela report [--csv FILE] [--html FILE] [DIR|FILE]...\n"
        "A keyboard-driven lesson for learners of English: a student signs in and\n"
        "puts the scrambled lines of each text back in order; the turns taken are\n"
        "written to a score file for the teacher.\n"
        "\n"
        "It runs in a window when a graphical display is there, otherwise in this\n"
        "terminal (80 columns by 25 rows).\n"
        "\n";
    constexpr std::size_t help_column = 30;
    for (const Option& option : options) {
        // Six blanks leave room for "  -h, ", so long names line up with or without a short one.
        std::string left(6, ' ');
        if (option.short_name) {
            left[2] = '-';
            left[3] = option.short_name;
            left[4] = ',';
        }
        left += "--";
        left += option.long_name;
        if (!option.value_name.empty()) {
            left += '=';
            left += option.value_name;
        }
        text += left;
        // Keeps at least two blanks before the help column. "--scores-in-documents" makes 27
        // characters and gets 3 blanks; from 29 characters on, the help would start on the next
        // line.
        if (left.size() + 2 > help_column) {
            text += '\n';
            text.append(help_column, ' ');
        } else {
            text.append(help_column - left.size(), ' ');
        }
        for (const char ch : option.help) {
            text += ch;
            // Indents continuation lines, so a help string should not end with a line break.
            if (ch == '\n') text.append(help_column, ' ');
        }
        text += '\n';
    }
    // Written by hand, unlike the option list: a change to the exit statuses or settings paths
    // must be repeated here.
    text +=
        "\n"
        "Score files go to the current folder unless an option above, KORVELA_SCORES_DIR\n"
        "or a settings file says otherwise: ~/.config/korvela/settings for you, or\n"
        "/etc/xdg/korvela/settings for every user, with a line scores-dir = DIR.\n"
        "'korvela report' reads a class's score files and shows them as one table;\n"
        "'korvela report --help' tells more.\n"
        "F10 stops the lesson and calls the teacher (while a line is typed: at Enter).\n"
        "\n"
        "Exit status: 0 when the teacher's menu ends the program; 1 when the lesson\n"
        "cannot start, or ends without its scores saved; 2 for a wrong option, a\n"
        "score folder that cannot be used or a faulty texts file; 3 when the display\n"
        "went away and the lesson stopped with its scores saved.\n"
        "\n"
        "Full documentation: man korvela\n";
    return text;
}

std::string version_text(std::string_view version) {
    std::string text = "korvela ";
    text += version;
    text +=
        "\n"
        "Copyright (C) 2026 the korvela authors.\n"
        "MIT licence: you may use, copy, change and pass on this program; it comes\n"
        "with NO WARRANTY.\n";
    return text;
}

}  // namespace korvela
