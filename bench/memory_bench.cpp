// Peak resident memory of the built program through a short lesson: sign
// in, a text chosen, a few moves, the stop key, the teacher's "1".
//   - terminal: korvela --terminal in a pseudo-terminal of 80x25 (budget:
//     under 4 MiB: no window library is loaded);
//   - window: korvela --window in a private Xvfb, keys from xdotool
//     (budget: under 60 MiB); skipped when Xvfb is not installed.
// The peak is the high-water mark of the program's resident set, read from
// /proc while it runs.  It prints figures and asserts nothing.
//
// usage: memory_bench [path/to/korvela]   (default: korvela beside this
// program or in the directory above it)

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pty_child.h"

namespace {

namespace fs = std::filesystem;
using pty_bench::Clock;
using namespace std::chrono_literals;

constexpr double terminal_budget_mb = 4;
constexpr double window_budget_mb = 60;

struct Run {
    bool finished = false;  // the lesson went through and the program ended by itself
    int exit_status = -1;
    double peak_mb = 0;
    std::string note;
};

using pty_bench::peak_mb;

// Waits for the child up to `limit`, then kills it; true when it ended by
// itself.  Its memory is looked at until it has gone.
bool reap(pid_t child, Clock::duration limit, int& status, double* peak = nullptr) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (peak) *peak = std::max(*peak, peak_mb(child));  // a zombie reads 0
        if (::waitpid(child, &status, WNOHANG) == child) return true;
        std::this_thread::sleep_for(10ms);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return false;
}

class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (fs::temp_directory_path() / "korvela-memory-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// ---- terminal ---------------------------------------------------------------

Run terminal_run(const std::string& korvela) {
    Run run;
    ScratchDirectory scratch;  // the score file lands here
    pty_bench::Child child(korvela, scratch.path(), 80, 25);

    struct Step {
        const char* wait_for;
        const char* keys;
    };
    const Step steps[] = {
        {"PRESS S TO START", "S"},       {"WRITE YOUR LOGIN NAME", "ANNA\r"},
        {"WRITE YOUR SECTION", "OPB\r"}, {"PRESS Z TO CONTINUE", "Z"},
        {"MENU OF TEXTS", "1\r"},        {"CHOOSE A LINE", "AAQ"},
        {"CHOOSE A LINE", "\x1b[21~"},  // F10
        {"TEACHER'S MENU", "1\r"},
    };
    bool went_through = true;
    for (const Step& step : steps) {
        const bool shown = child.wait_for(step.wait_for, 10);
        run.peak_mb = std::max(run.peak_mb, peak_mb(child.pid()));
        if (!shown) {
            run.note = std::string("no screen with \"") + step.wait_for + "\"";
            went_through = false;
            break;
        }
        child.send(step.keys);
        std::this_thread::sleep_for(50ms);
    }
    // Its memory is looked at until it has gone (a zombie reads 0).
    const auto status =
        child.wait_exit(went_through ? 10 : 1, [&] { run.peak_mb = std::max(run.peak_mb, peak_mb(child.pid())); });
    run.finished = went_through && status && WIFEXITED(*status);
    run.exit_status = status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    if (went_through && !status) run.note = "the program did not end after \"1\"";
    return run;
}

// ---- window -----------------------------------------------------------------

bool on_path(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const fs::path candidate = fs::path(std::string(rest.substr(0, colon))) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return false;
}

// Starts a program with its output going to `out` (or nowhere).
pid_t spawn(const std::vector<std::string>& argv, const std::string& directory,
            const std::vector<std::string>& environment, int out = -1) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(out >= 0 ? out : null, 1);
        ::dup2(null, 2);
        if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
        for (const std::string& assignment : environment) ::putenv(const_cast<char*>(assignment.c_str()));
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    return child;
}

// Runs a command to its end and gives its output; nothing when it failed.
std::optional<std::string> run_command(const std::vector<std::string>& argv,
                                       const std::vector<std::string>& environment) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return std::nullopt;
    const pid_t child = spawn(argv, "", environment, pipe_fds[1]);
    ::close(pipe_fds[1]);
    std::string output;
    char bytes[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], bytes, sizeof bytes)) > 0;)
        output.append(bytes, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    if (!reap(child, 15s, status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

Run window_run(const std::string& korvela) {
    Run run;
    if (!on_path("Xvfb")) {
        run.note = "skipped: Xvfb is not installed";
        return run;
    }
    // A display number nobody uses.
    int display = 97;
    while (display < 200 && fs::exists("/tmp/.X11-unix/X" + std::to_string(display))) ++display;
    const std::string name = ":" + std::to_string(display);
    const pid_t server = spawn({"Xvfb", name, "-noreset", "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, "", {});
    const auto socket_ready = Clock::now() + 10s;
    while (!fs::exists("/tmp/.X11-unix/X" + std::to_string(display)) && Clock::now() < socket_ready)
        std::this_thread::sleep_for(50ms);

    ScratchDirectory scratch;
    const std::vector<std::string> environment{"DISPLAY=" + name, "SDL_AUDIODRIVER=dummy"};
    const pid_t child = spawn({korvela, "--window"}, scratch.path(), environment);

    const bool typing = on_path("xdotool");
    bool went_through = false;
    if (typing) {
        // xdotool finds the window by its name and sends keys to it.
        const auto xdotool = [&](std::vector<std::string> args) {
            args.insert(args.begin(), "xdotool");
            return run_command(args, environment);
        };
        const std::optional<std::string> found = xdotool({"search", "--sync", "--name", "KORVELA"});
        const std::string window = found ? found->substr(0, found->find('\n')) : "";
        went_through = !window.empty();
        // Each with the time the screen before it needs: the menu pauses
        // before the text, the summary flashes before the teacher's menu.
        const std::vector<std::pair<std::vector<std::string>, Clock::duration>> keys{
            {{"type", "S"}, 300ms},     {{"type", "ANNA"}, 300ms}, {{"key", "Return"}, 300ms}, {{"type", "OPB"}, 300ms},
            {{"key", "Return"}, 300ms}, {{"type", "Z"}, 300ms},    {{"type", "1"}, 300ms},     {{"key", "Return"}, 2s},
            {{"type", "AAQ"}, 300ms},   {{"key", "F10"}, 5s},      {{"type", "1"}, 300ms},
        };
        for (const auto& [key, then_wait] : keys) {
            if (!went_through) break;
            std::vector<std::string> args = key;
            args.insert(args.begin() + 1, {"--window", window, "--delay", "20"});
            run.peak_mb = std::max(run.peak_mb, peak_mb(child));
            went_through = xdotool(args).has_value();
            if (!went_through) run.note = "xdotool could not send " + key[1] + " to the window";
            std::this_thread::sleep_for(then_wait);
        }
        if (window.empty()) run.note = "xdotool found no window";
        // The last Enter ends the program, and xdotool may complain that the
        // window went away under it.
        run.peak_mb = std::max(run.peak_mb, peak_mb(child));
        if (went_through) xdotool({"key", "--window", window, "Return"});
    } else {
        // No way to type: the title screen for a while, then two requests to
        // leave: the first stops the lesson and saves, the second ends it.
        std::this_thread::sleep_for(2s);
        ::kill(child, SIGTERM);
        std::this_thread::sleep_for(4s);
        ::kill(child, SIGTERM);
        went_through = true;
        run.note = "xdotool is not installed: the title screen only, ended by SIGTERM";
    }
    int status = 0;
    const bool ended = reap(child, 15s, status, &run.peak_mb);
    ::kill(server, SIGTERM);
    int server_status = 0;
    reap(server, 5s, server_status);
    run.finished = went_through && ended && WIFEXITED(status);
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (went_through && !ended) run.note = "the program did not end";
    return run;
}

void report(const char* what, const Run& run, double budget_mb) {
    if (run.peak_mb == 0) {
        std::printf("%-9s peak resident memory: not measured (%s)\n", what, run.note.c_str());
        return;
    }
    std::printf("%-9s peak resident memory: %6.1f MiB (budget: under %.0f MiB) %s%s%s\n", what, run.peak_mb, budget_mb,
                run.peak_mb < budget_mb ? "within budget" : "OVER BUDGET",
                run.finished ? "" : ", the lesson did not go through",
                run.note.empty() ? "" : ("; " + run.note).c_str());
}

std::string find_korvela(const char* self) {
    const fs::path here = fs::absolute(fs::path(self)).parent_path();
    for (const fs::path& candidate : {here / "korvela", here.parent_path() / "korvela"}) {
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    const std::string korvela = argc > 1 ? fs::absolute(argv[1]).string() : find_korvela(argv[0]);
    if (korvela.empty() || ::access(korvela.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "usage: memory_bench path/to/korvela\n");
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    report("terminal", terminal_run(korvela), terminal_budget_mb);
    report("window", window_run(korvela), window_budget_mb);
    return 0;
}
