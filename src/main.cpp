// korvela: a keyboard-driven lesson in putting lines in order.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "app/program.h"
#include "backends/stores/folder/atomic_file.h"
#include "backends/stores/folder/documents_folder.h"
#include "backends/stores/folder/folder_store.h"
#include "backends/stores/folder/settings.h"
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

// The rules the lesson and the report share for where score files are.
korvela::ScoresFolderChoice scores_folder_choice(const std::optional<std::string>& scores_dir, bool in_documents,
                                                 std::FILE* err, const char* program) {
    const std::string home = environment("HOME");
    const korvela::Settings user =
        korvela::read_settings_file(korvela::user_settings_file(home, environment("XDG_CONFIG_HOME")), home);
    const korvela::Settings system = korvela::read_system_settings(environment("XDG_CONFIG_DIRS"), home);
    for (const auto* settings : {&system, &user}) {
        for (const std::string& problem : settings->problems)
            std::fprintf(err, "%s: warning: %s\n", program, problem.c_str());
    }
    return korvela::choose_scores_folder(scores_dir, environment("KORVELA_SCORES_DIR"), user, system, in_documents);
}

// The desktop's folder for score files, whether or not it is there yet.
std::string documents_scores_folder() {
    const std::string home = environment("HOME");
    if (home.empty()) return "";
    return (korvela::documents_folder(home, environment("XDG_CONFIG_HOME")) / korvela::scores_folder_name).string();
}

// Where this lesson keeps its score files.  Empty, with `error` set, when
// the desktop's folder cannot be made.
std::string scores_folder(const korvela::CommandLine& options, std::string& error) {
    const korvela::ScoresFolderChoice choice =
        scores_folder_choice(options.scores_dir, options.scores_in_documents, stderr, "korvela");
    if (!choice.documents) return choice.folder;
    return korvela::make_documents_scores_folder(environment("HOME"), environment("XDG_CONFIG_HOME"), error).string();
}

// The report's CSV and page take the place of what stands under their names.
int replacing_write(const std::string& path, std::string_view bytes) {
    return korvela::write_file_atomically(path, bytes, korvela::Existing::replace);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "report") {
        korvela::ReportPlaces places;
        places.lesson_folder = [](const std::optional<std::string>& scores_dir, bool in_documents) {
            korvela::ScoresFolderChoice choice =
                scores_folder_choice(scores_dir, in_documents, stderr, "korvela report");
            if (choice.documents) choice.folder = documents_scores_folder();
            return korvela::LessonFolder{choice.folder.empty() ? "." : choice.folder, choice.rule};
        };
        places.documents_scores = documents_scores_folder();
        return korvela::run_report_command(std::vector<std::string>(argv + 2, argv + argc), replacing_write, stdout,
                                           stderr, places);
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
                     korvela::FolderStore(scores_dir).location(".").c_str(), reason->c_str());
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
    korvela::FolderStore store(scores_dir);
    korvela::Console console(*backend);
    return korvela::run_program(console, store, lesson);
}
