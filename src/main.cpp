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
#include "app/startup_fault.h"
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

// getenv returns null for an unset variable, which a std::string must not be built from. Callers
// therefore see unset and empty as the same thing.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The rules the lesson and the report share for where score files are.
// What is wrong in the settings is said on `err` and kept in `problems`;
// `lrs`, when given, takes the record store's settings: the user's where
// she has them, otherwise the system's.
korvela::ScoresFolderChoice scores_folder_choice(const std::optional<std::string>& scores_dir, bool in_documents,
                                                 std::FILE* err, const char* program,
                                                 std::vector<std::string>* problems = nullptr,
                                                 korvela::Settings* lrs = nullptr) {
    const std::string home = environment("HOME");
    const korvela::Settings user =
        korvela::read_settings_file(korvela::user_settings_file(home, environment("XDG_CONFIG_HOME")), home);
    const korvela::Settings system = korvela::read_system_settings(environment("XDG_CONFIG_DIRS"), home);
    for (const auto* settings : {&system, &user}) {
        for (const std::string& problem : settings->problems) {
            std::fprintf(err, "%s: warning: %s\n", program, problem.c_str());
            if (problems) problems->push_back(problem);
        }
    }
    if (lrs) {
        for (auto setting :
             {&korvela::Settings::lrs_endpoint, &korvela::Settings::lrs_credentials, &korvela::Settings::lrs_home_page})
            (*lrs).*setting = user.*setting ? user.*setting : system.*setting;
    }
    return korvela::choose_scores_folder(scores_dir, environment("KORVELA_SCORES_DIR"), user, system, in_documents);
}

// What a rule that chose the score folder is, for the teacher.
std::string named_by(const korvela::ScoresFolderChoice& choice) {
    if (choice.rule == "--scores-dir") return "the command line (--scores-dir)";
    if (choice.rule == "KORVELA_SCORES_DIR") return "KORVELA_SCORES_DIR";
    if (choice.rule == "default") return "the folder the lesson was started in";
    if (choice.documents) return "the documents folder";
    return "scores-dir in " + korvela::shown_safely(choice.rule);
}

// A fault that keeps the lesson from starting: the text that standard error
// gets, and the exit status.
struct Stop {
    korvela::StartupFault fault;
    std::string said;
    int status = 2;
};

// The desktop's folder for score files, whether or not it is there yet.
std::string documents_scores_folder() {
    const std::string home = environment("HOME");
    // Without a home there is no path to build, and the empty result tells the caller so.
    if (home.empty()) return "";
    return (korvela::documents_folder(home, environment("XDG_CONFIG_HOME")) / korvela::scores_folder_name).string();
}

// Where this lesson keeps its score files.  Empty, with `error` set, when
// the desktop's folder cannot be made.
std::string scores_folder(const korvela::CommandLine& options, std::string& error, korvela::ScoresFolderChoice& choice,
                          std::vector<std::string>& problems, korvela::Settings& lrs) {
    choice = scores_folder_choice(options.scores_dir, options.scores_in_documents, stderr, "korvela", &problems, &lrs);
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

// What keeps the score files from being kept, when something does.
std::optional<Stop> scores_fault(const std::string& scores_dir, const std::string& error,
                                 const korvela::ScoresFolderChoice& choice) {
    if (scores_dir.empty()) {
        return Stop{{"KORVELA CANNOT START: THERE IS NO FOLDER FOR THE SCORE FILES",
                     {korvela::shown_safely(error)},
                     "THE SCORE FILES CANNOT BE KEPT. MAKE THE FOLDER, OR NAME ANOTHER ONE."},
                    "korvela: " + korvela::shown_safely(error) + "\n"};
    }
    const auto reason = korvela::folder_unwritable_reason(scores_dir);
    if (!reason) return std::nullopt;
    const std::string folder = korvela::FolderStore(scores_dir).location(".");
    return Stop{{"KORVELA CANNOT START: THE SCORE FILES CANNOT BE KEPT",
                 {"The folder for them, " + korvela::shown_safely(folder) + ", cannot be used: " + *reason + ".",
                  "It was named by " + named_by(choice) + "."},
                 "THE FOLDER FOR SCORE FILES CANNOT BE USED. MAKE IT, LET THE STUDENTS WRITE IN IT, OR NAME ANOTHER."},
                "korvela: cannot keep score files in '" + korvela::shown_safely(folder) + "': " + *reason + "\n"};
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
    korvela::ScoresFolderChoice choice;
    std::vector<std::string> settings_problems;
    korvela::Settings lrs_settings;
    const std::string scores_dir = scores_folder(options, error, choice, settings_problems, lrs_settings);
    std::optional<Stop> stop = scores_fault(scores_dir, error, choice);

    // The texts are read once, before the screen is touched; a restart
    // loads them again from the kept texts.
    korvela::Lesson lesson;
    if (!stop && options.texts_file) {
        korvela::TextsReading reading = korvela::read_texts_file(*options.texts_file);
        if (!reading.problems.empty()) {
            stop = Stop{{"KORVELA CANNOT START: THE TEXTS FILE IS NOT RIGHT", {}, "THE TEXTS FILE NEEDS MENDING."}, ""};
            for (const std::string& problem : reading.problems) {
                stop->fault.what.push_back(korvela::shown_safely(problem));
                stop->said += korvela::shown_safely(problem) + "\n";
            }
        }
        lesson.kept.own_texts = std::move(reading.texts);
    }

    // The score files go to the folder; where the settings name a learning
    // record store, the lesson's statements go there too.
    std::unique_ptr<korvela::RecordStore> store = std::make_unique<korvela::FolderStore>(scores_dir);
    error.clear();
    std::unique_ptr<korvela::LrsStore> lrs;
    if (!stop) {
        lrs = korvela::lrs_store_from_settings(
            lrs_settings, korvela::statement_queue_folder(environment("HOME"), environment("XDG_STATE_HOME")), error);
    }
    if (!lrs && !error.empty() && !stop) {
        stop = Stop{{"KORVELA CANNOT START: THE LEARNING RECORD STORE CANNOT BE USED",
                     {korvela::shown_safely(error)},
                     "THE SETTINGS FOR THE LEARNING RECORD STORE NEED MENDING."},
                    "korvela: " + korvela::shown_safely(error) + "\n"};
    }
    korvela::LrsStore* const statements = lrs.get();
    if (lrs) store = std::make_unique<korvela::FanOutStore>(std::move(store), std::move(lrs));

    std::unique_ptr<korvela::Backend> backend;
    // Without a screen a fault goes to standard error alone, as it is.
    const auto no_screen = [&](const std::string& why) {
        if (stop) {
            std::fputs(stop->said.c_str(), stderr);
            return stop->status;
        }
        std::fprintf(stderr, "korvela: %s\n", why.c_str());
        return 1;
    };
#ifdef KORVELA_HAVE_WINDOW
    const korvela::DisplayTarget display = korvela::display_target();
    const auto shown_on = options.display;
    if (shown_on == CommandLine::Display::window ||
        (shown_on == CommandLine::Display::automatic && display.graphical())) {
        backend = korvela::load_window_backend(display, {options.fullscreen, options.whole_scale}, error);
        if (!backend && shown_on == CommandLine::Display::window) return no_screen(error);
    }
#else
    if (options.display == CommandLine::Display::window) return no_screen("this build has no window support");
#endif
    if (!backend) {
        backend = korvela::make_terminal_backend(error);
        if (!backend) return no_screen(error);
    }
    if (stop) {
        korvela::show_startup_fault(*backend, stop->fault);
        backend->restore_display();
        std::fputs(stop->said.c_str(), stderr);
        return stop->status;
    }
    if (!settings_problems.empty()) {
        const korvela::StartupFault warning{"A SETTINGS FILE IS NOT RIGHT", settings_problems,
                                            "THE SETTINGS FILE NEEDS MENDING; THE LESSON GOES ON WITHOUT WHAT IT "
                                            "COULD NOT READ.",
                                            true};
        if (korvela::show_startup_fault(*backend, warning)) {
            backend->restore_display();
            return 0;
        }
    }
    korvela::Console console(*backend);
    const int status = korvela::run_program(console, *store, lesson);
    if (statements) tell_what_waits(*statements);  // the display is back by now
    return status;
}
