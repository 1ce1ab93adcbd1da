// The command line: every option, the ways an argument is refused, and the
// help text that lists the options.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "app/command_line.h"

namespace korvela {
namespace {

// Hands the list straight to parse_command_line. The result holds either the parsed CommandLine
// or, as a string, the message of a refusal. The lists carry the arguments alone, with no program
// name in front.
std::variant<CommandLine, std::string> parse(std::vector<const char*> arguments) {
    return parse_command_line(arguments);
}

TEST(CommandLine, NoArgumentsIsTheLessonAsItIs) {
    const auto parsed = parse({});
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
    const CommandLine& line = std::get<CommandLine>(parsed);
    EXPECT_EQ(line.display, CommandLine::Display::automatic);
    EXPECT_FALSE(line.fullscreen || line.whole_scale || line.scores_in_documents || line.help || line.version);
    EXPECT_FALSE(line.scores_dir || line.texts_file);
}

// The cases also settle how arguments combine. The later of --window and --terminal wins, and a
// repeated --scores-dir keeps its last value. The word after --scores-dir is its value even when
// it looks like an option, so "-h" there leaves help false. A value joined on is cut off at the
// first equals sign only: "--scores-dir=/srv/a=b" gives "/srv/a=b".
TEST(CommandLine, EachOptionSetsItsField) {
    struct Case {
        std::vector<const char*> arguments;
        // A plain function pointer, so the lambdas in the table must capture nothing.
        bool (*holds)(const CommandLine&);
    };
    const std::vector<Case> cases = {
        {{"--window"}, [](const CommandLine& l) { return l.display == CommandLine::Display::window; }},
        {{"--terminal"}, [](const CommandLine& l) { return l.display == CommandLine::Display::terminal; }},
        {{"--window", "--terminal"}, [](const CommandLine& l) { return l.display == CommandLine::Display::terminal; }},
        {{"--fullscreen"}, [](const CommandLine& l) { return l.fullscreen; }},
        {{"--whole-scale"}, [](const CommandLine& l) { return l.whole_scale; }},
        {{"--scores-in-documents"}, [](const CommandLine& l) { return l.scores_in_documents; }},
        {{"--help"}, [](const CommandLine& l) { return l.help; }},
        {{"-h"}, [](const CommandLine& l) { return l.help; }},
        {{"--version"}, [](const CommandLine& l) { return l.version; }},
        {{"-V"}, [](const CommandLine& l) { return l.version; }},
        {{"--terminal", "-V"}, [](const CommandLine& l) { return l.version; }},
        {{"--scores-dir", "class 2"}, [](const CommandLine& l) { return l.scores_dir == "class 2"; }},
        {{"--scores-dir=/srv/a=b"}, [](const CommandLine& l) { return l.scores_dir == "/srv/a=b"; }},
        {{"--scores-dir", "-h"}, [](const CommandLine& l) { return l.scores_dir == "-h" && !l.help; }},
        {{"--scores-dir", "a", "--scores-dir", "b"}, [](const CommandLine& l) { return l.scores_dir == "b"; }},
        {{"--texts", "week.txt", "--terminal"},
         [](const CommandLine& l) {
             return l.texts_file == "week.txt" && l.display == CommandLine::Display::terminal;
         }},
    };
    for (const Case& c : cases) {
        const auto parsed = parse(c.arguments);
        // Has to stop the test, as std::get on a variant that holds the message would throw. A
        // case is named by its first argument, so no list in the table may be empty.
        ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed)) << c.arguments.front();
        EXPECT_TRUE(c.holds(std::get<CommandLine>(parsed))) << c.arguments.front();
    }
}

// Options match whole and by case: "--win" and "--Window" are unknown, and "-hV" is not split into
// two short options. A value that is missing, or given but empty, gets the same message in both
// spellings.
TEST(CommandLine, RefusalsNameTheArgument) {
    const std::vector<std::pair<std::vector<const char*>, std::string>> cases = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--terminal", "-x"}, "unknown option '-x'"},
        {{"-hV"}, "unknown option '-hV'"},
        {{"--"}, "unknown option '--'"},
        {{"-"}, "unknown option '-'"},
        {{"--Window"}, "unknown option '--Window'"},
        {{"--win"}, "unknown option '--win'"},
        {{"lesson"}, "unexpected argument 'lesson'"},
        {{"--window=yes"}, "option '--window' takes no value"},
        {{"--help=x"}, "option '--help' takes no value"},
        {{"--scores-dir"}, "option '--scores-dir' needs a DIR"},
        {{"--scores-dir="}, "option '--scores-dir' needs a DIR"},
        {{"--scores-dir", ""}, "option '--scores-dir' needs a DIR"},
        {{"--terminal", "--texts"}, "option '--texts' needs a FILE"},
    };
    for (const auto& [arguments, message] : cases) {
        const auto parsed = parse(arguments);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << message;
        EXPECT_EQ(std::get<std::string>(parsed), message);
    }
}

// The two blanks that end each pattern are the gap before the description, so an option with a
// longer name cannot match by its beginning.
TEST(CommandLine, HelpListsEveryOptionInColumnsWithinEightyCharacters) {
    const std::string help = help_text();
    EXPECT_TRUE(help.starts_with("Usage: korvela [OPTION]...\n"));
    for (const char* row : {"      --window  ", "      --terminal  ", "      --fullscreen  ", "      --whole-scale  ",
                            "      --scores-in-documents  ", "      --scores-dir=DIR  ", "      --texts=FILE  ",
                            "  -h, --help  ", "  -V, --version  "})
        EXPECT_NE(help.find(row), std::string::npos) << row;
    std::size_t start = 0;
    // Steps from newline to newline; end - start is the line's length in bytes without its
    // newline. For "ab\ncd\n" it measures 0 to 2, then 3 to 5.
    for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
}

TEST(CommandLine, VersionStartsWithNameAndNumber) {
    EXPECT_TRUE(version_text("1.2.3").starts_with("korvela 1.2.3\nCopyright (C) "));
}

}  // namespace
}  // namespace korvela
