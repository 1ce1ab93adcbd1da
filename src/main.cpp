// korvela: a keyboard-driven lesson in putting lines in order.

#include <chrono>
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
#include "backends/stores/fan_out_store.h"
#include "backends/stores/folder/atomic_file.h"
#include "backends/stores/folder/documents_folder.h"
#include "backends/stores/folder/folder_store.h"
#include "backends/stores/folder/settings.h"
#include "backends/stores/lrs/lrs_store.h"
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
// `lrs`, when given, takes the record store's settings: the user's where
// she has them, otherwise the system's.
korvela::ScoresFolderChoice scores_folder_choice(const std::optional<std::string>& scores_dir, bool in_documents,
                                                 std::FILE* err, const char* program,
                                                 korvela::Settings* lrs = nullptr) {
    const std::string home = environment("HOME");
    const korvela::Settings user =
        korvela::read_settings_file(korvela::user_settings_file(home, environment("XDG_CONFIG_HOME")), home);
    const korvela::Settings system = korvela::read_system_settings(environment("XDG_CONFIG_DIRS"), home);
    for (const auto* settings : {&system, &user}) {
        for (const std::string& problem : settings->problems)
            std::fprintf(err, "%s: warning: %s\n", program, problem.c_str());
    }
    if (lrs) {
        for (auto setting :
             {&korvela::Settings::lrs_endpoint, &korvela::Settings::lrs_credentials, &korvela::Settings::lrs_home_page})
            (*lrs).*setting = user.*setting ? user.*setting : system.*setting;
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
std::string scores_folder(const korvela::CommandLine& options, std::string& error, korvela::Settings& lrs) {
    const korvela::ScoresFolderChoice choice =
        scores_folder_choice(options.scores_dir, options.scores_in_documents, stderr, "korvela", &lrs);
    if (!choice.documents) return choice.folder;
    return korvela::make_documents_scores_folder(environment("HOME"), environment("XDG_CONFIG_HOME"), error).string();
}

// What the record store's sender could not send before the end waits for
// the next start; the teacher is told where.
void tell_what_waits(korvela::LrsStore& lrs) {
    constexpr std::chrono::seconds grace{3};
    const std::size_t waiting = lrs.finish(grace);
    if (waiting > 0) {
        const std::string problem = lrs.problem();
        std::fprintf(stderr,
                     "korvela: %zu statement%s for the learning record store wait%s in %s%s%s%s; the next start "
                     "sends them\n",
                     waiting, waiting == 1 ? "" : "s", waiting == 1 ? "s" : "", lrs.queue_folder().c_str(),
                     problem.empty() ? "" : " (", problem.c_str(), problem.empty() ? "" : ")");
    }
    if (const std::size_t refused = lrs.set_aside()) {
        std::fprintf(stderr, "korvela: the learning record store refused %zu statement%s; kept in %s/refused\n",
                     refused, refused == 1 ? "" : "s", lrs.queue_folder().c_str());
    }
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
    korvela::Settings lrs_settings;
    const std::string scores_dir = scores_folder(options, error, lrs_settings);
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

    // The score files go to the folder; where the settings name a learning
    // record store, the lesson's statements go there too.
    std::unique_ptr<korvela::RecordStore> store = std::make_unique<korvela::FolderStore>(scores_dir);
    error.clear();
    std::unique_ptr<korvela::LrsStore> lrs = korvela::lrs_store_from_settings(
        lrs_settings, korvela::statement_queue_folder(environment("HOME"), environment("XDG_STATE_HOME")), error);
    if (!lrs && !error.empty()) {
        std::fprintf(stderr, "korvela: %s\n", error.c_str());
        return 2;
    }
    korvela::LrsStore* const statements = lrs.get();
    if (lrs) store = std::make_unique<korvela::FanOutStore>(std::move(store), std::move(lrs));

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
    korvela::Console console(*backend);
    const int status = korvela::run_program(console, *store, lesson);
    if (statements) tell_what_waits(*statements);  // the display is back by now
    return status;
}
