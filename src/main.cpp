// korvela: a keyboard-driven lesson in putting lines in order.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/program.h"
#include "console/backends/terminal/terminal_backend.h"
#include "console/backends/window_loader/window_loader.h"
#include "console/console.h"
#include "console/folder_storage.h"
#include "lesson/lesson.h"
#include "report/report_command.h"
#include "texts/texts_file.h"

namespace {

constexpr const char* usage =
    "usage: korvela [--window | --terminal] [--fullscreen] [--scores-dir DIR]\n"
    "               [--texts FILE]\n"
    "       korvela report [--csv FILE] [--html FILE] [DIR|FILE]...\n"
    "       korvela --help | --version\n"
    "\n"
    "Runs the line-ordering lesson: in a window when a graphical display is\n"
    "there, otherwise in this terminal (80 columns by 25 rows).\n"
    "  --window      use a window, fail when none can be opened\n"
    "  --terminal    use this terminal\n"
    "  --fullscreen  start the window in full screen\n"
    "  --scores-dir DIR\n"
    "                keep score files in DIR (default: $KORVELA_SCORES_DIR,\n"
    "                else the current directory)\n"
    "  --texts FILE  put the teacher's texts in FILE in slots 14 to 20\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "report") {
        return korvela::run_report_command(std::vector<std::string>(argv + 2, argv + argc), stdout, stderr);
    }
    enum class Choice { automatic, window, terminal } choice = Choice::automatic;
    bool fullscreen = false;
    const char* scores_env = std::getenv("KORVELA_SCORES_DIR");
    std::string scores_dir = scores_env && *scores_env ? scores_env : ".";
    const char* texts_file = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("korvela %s\n", KORVELA_VERSION);
            return 0;
        }
        if (arg == "--window") {
            choice = Choice::window;
        } else if (arg == "--terminal") {
            choice = Choice::terminal;
        } else if (arg == "--fullscreen") {
            fullscreen = true;
        } else if (arg == "--scores-dir" && i + 1 < argc) {
            scores_dir = argv[++i];
        } else if (arg.rfind("--scores-dir=", 0) == 0) {
            scores_dir = std::string(arg.substr(std::string_view("--scores-dir=").size()));
        } else if (arg == "--texts") {
            if (i + 1 == argc) {
                std::fprintf(stderr, "korvela: --texts needs the name of a texts file\n%s", usage);
                return 2;
            }
            texts_file = argv[++i];
        } else {
            std::fprintf(stderr, "korvela: unknown argument '%s'\n%s", argv[i], usage);
            return 2;
        }
    }

    // Before any student begins: a lesson whose scores cannot be kept is
    // not worth starting.
    if (const auto reason = korvela::folder_unwritable_reason(scores_dir)) {
        std::fprintf(stderr, "korvela: cannot keep score files in '%s': %s\n",
                     korvela::FolderStorage(scores_dir).location(".").c_str(), reason->c_str());
        return 2;
    }

    // The texts are read once, before the screen is touched; a restart
    // loads them again from the library.
    korvela::Lesson lesson;
    if (texts_file) {
        korvela::TextsReading reading = korvela::read_texts_file(texts_file);
        for (const std::string& problem : reading.problems) std::fprintf(stderr, "%s\n", problem.c_str());
        if (!reading.problems.empty()) return 2;
        lesson.library.own_texts = std::move(reading.texts);
    }

    std::string error;
    std::unique_ptr<korvela::Backend> backend;
#ifdef KORVELA_HAVE_WINDOW
    const korvela::DisplayTarget display = korvela::display_target();
    if (choice == Choice::window || (choice == Choice::automatic && display.graphical())) {
        backend = korvela::load_window_backend(display, fullscreen, error);
        if (!backend && choice == Choice::window) {
            std::fprintf(stderr, "korvela: %s\n", error.c_str());
            return 1;
        }
    }
#else
    (void)fullscreen;
    if (choice == Choice::window) {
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
