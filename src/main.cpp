// korvela: a keyboard-driven lesson in putting lines in order.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "app/program.h"
#include "backends/disk/atomic_file.h"
#include "backends/disk/documents_folder.h"
#include "backends/disk/folder_storage.h"
#include "backends/terminal/terminal_backend.h"
#include "backends/window_loader/window_loader.h"
#include "console/console.h"
#include "lesson/lesson.h"
#include "report/report_command.h"
#include "texts/texts_file.h"

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// --scores-dir, else KORVELA_SCORES_DIR, else the desktop's folder when asked
// for, else the current directory.  Empty, with `error` set, when the
// desktop's folder cannot be made.
std::string scores_folder(const korvela::CommandLine& options, std::string& error) {
    if (options.scores_dir) return *options.scores_dir;
    if (std::string from_environment = environment("KORVELA_SCORES_DIR"); !from_environment.empty())
        return from_environment;
    if (options.scores_in_documents)
        return korvela::make_documents_scores_folder(environment("HOME"), environment("XDG_CONFIG_HOME"), error)
            .string();
    return ".";
}

// The report's CSV and page take the place of what stands under their names.
int replacing_write(const std::string& path, std::string_view bytes) {
    return korvela::write_file_atomically(path, bytes, korvela::Existing::replace);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "report") {
        return korvela::run_report_command(std::vector<std::string>(argv + 2, argv + argc), replacing_write, stdout,
                                           stderr);
    }
    using korvela::CommandLine;
    const auto parsed = korvela::parse_command_line(std::span<const char* const>(argv + 1, argc - 1));
    if (const auto* refusal = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "korvela: %s\nTry 'korvela --help' for more information.\n", refusal->c_str());
        return 2;
    }
    const CommandLine& options = std::get<CommandLine>(parsed);
    if (options.help) {
        std::fputs(korvela::help_text().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(korvela::version_text(KORVELA_VERSION).c_str(), stdout);
        return 0;
    }

    // Before any student begins: a lesson whose scores cannot be kept is
    // not worth starting.
    std::string error;
    const std::string scores_dir = scores_folder(options, error);
    if (scores_dir.empty()) {
        std::fprintf(stderr, "korvela: %s\n", error.c_str());
        return 2;
    }
    if (const auto reason = korvela::folder_unwritable_reason(scores_dir)) {
        std::fprintf(stderr, "korvela: cannot keep score files in '%s': %s\n",
                     korvela::FolderStorage(scores_dir).location(".").c_str(), reason->c_str());
        return 2;
    }

    // The texts are read once, before the screen is touched; a restart
    // loads them again from the kept texts.
    korvela::Lesson lesson;
    if (options.texts_file) {
        korvela::TextsReading reading = korvela::read_texts_file(*options.texts_file);
        for (const std::string& problem : reading.problems) std::fprintf(stderr, "%s\n", problem.c_str());
        if (!reading.problems.empty()) return 2;
        lesson.kept.own_texts = std::move(reading.texts);
    }

    std::unique_ptr<korvela::Backend> backend;
#ifdef KORVELA_HAVE_WINDOW
    const korvela::DisplayTarget display = korvela::display_target();
    const auto choice = options.display;
    if (choice == CommandLine::Display::window || (choice == CommandLine::Display::automatic && display.graphical())) {
        backend = korvela::load_window_backend(display, {options.fullscreen, options.whole_scale}, error);
        if (!backend && choice == CommandLine::Display::window) {
            std::fprintf(stderr, "korvela: %s\n", error.c_str());
            return 1;
        }
    }
#else
    if (options.display == CommandLine::Display::window) {
        std::fprintf(stderr, "korvela: this build has no window support\n");
        return 1;
    }
#endif
    if (!backend) {
        backend = korvela::make_terminal_backend(error);
        if (!backend) {
            std::fprintf(stderr, "korvela: %s\n", error.c_str());
            return 1;
        }
    }
    korvela::Console console(*backend, std::make_unique<korvela::FolderStorage>(scores_dir));
    return korvela::run_program(console, lesson);
}
