// Figures for the terminal back-end, measured on the real program in a
// pseudo-terminal: CPU used while idle, the time from a key to its frame,
// the bytes a frame takes; then, side by side in the same run, the same
// figures for dialog's and whiptail's menus (when they are installed):
// bytes for one step of the highlight, start-up to the first complete
// frame, --version alone, peak resident memory.  Then, per key and under
// both TERMs, the time from a key to the last byte of its frame and the
// processor time the key cost, with a static echo program (this bench
// itself, answering every key with the same bytes) as the floor, the
// contenders taking turns in a random order; and the wake-ups of each while
// it waits for a key.  It prints figures and budgets and asserts nothing.
//
// usage: terminal_bench [path/to/korvela [--per-key]]   (default: korvela
// beside this program or in the directory above it)

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "pty_child.h"

namespace {

using pty_bench::Child;
using pty_bench::Clock;
using pty_bench::milliseconds;
using pty_bench::task_counters;

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(p * static_cast<double>(values.size()) + 0.999999);
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

std::size_t median(std::vector<std::size_t> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string find_program(int argc, char** argv) {
    if (argc > 1) return std::filesystem::absolute(argv[1]).string();  // the run happens in another directory
    const std::filesystem::path here = std::filesystem::absolute(argv[0]).parent_path();
    for (const auto& candidate : {here / "korvela", here.parent_path() / "korvela"}) {
        if (std::filesystem::exists(candidate)) return candidate.string();
    }
    return (here / "korvela").string();
}

constexpr std::size_t step_budget = 100;

std::optional<std::size_t> bar_step_;  // korvela's, under xterm-256color, for the comparison

// Signs in and opens the first text's exercise, with the bar on its first line.
bool open_exercise(Child& child) {
    const auto step_to = [&](std::string_view keys, std::string_view text) {
        child.send(keys);
        const bool shown = child.wait_for(text, 10);
        child.settle(300);
        return shown;
    };
    return child.wait_for("PRESS S TO START", 10) && step_to("S", "WRITE YOUR LOGIN NAME") &&
           step_to("ANNA\r", "WRITE YOUR SECTION") && step_to("OPB\r", "PRESS Z TO CONTINUE.") &&
           step_to("Z", "INPUT THE NUMBER OF THE TEXT") && step_to("1\r", "RETURN=CHOOSE");
}

// One step of the highlight bar and a full redraw of the exercise screen,
// under the given TERM.
std::optional<std::size_t> bar_steps(const std::string& program, const std::string& directory, const char* term) {
    Child child({program, "--terminal"}, directory, 80, 25, term);
    if (!open_exercise(child)) {
        std::printf("TERM=%s: the exercise screen did not appear\n", term);
        return std::nullopt;
    }
    std::vector<std::size_t> step_bytes;
    for (const char* key : {"A", "A", "A", "Q", "Q", "Q", "A", "Q"}) {
        const auto frame = child.key_to_frame(key);
        child.settle(100);
        if (frame) step_bytes.push_back(frame->bytes);
    }
    const std::size_t from = child.received();
    child.resize(100, 30);  // a new size repaints every cell
    child.settle(300);
    const std::size_t full = child.received() - from;
    if (step_bytes.empty()) {
        std::printf("TERM=%s: no frame came back for the bar's steps\n", term);
        return std::nullopt;
    }
    const std::size_t step = median(step_bytes);
    const std::size_t largest = *std::max_element(step_bytes.begin(), step_bytes.end());
    std::printf(
        "TERM=%s: one step of the highlight bar: %zu bytes (median of %zu, largest %zu; budget: at most %zu) %s\n",
        term, step, step_bytes.size(), largest, step_budget, largest <= step_budget ? "within budget" : "OVER BUDGET");
    // Each non-blank cell needs its character, and a row of them an address.
    const std::size_t cells = child.non_blank();
    std::printf("TERM=%s: full redraw of the exercise screen (a resize to 100x30): %zu bytes for %zu non-blank cells\n",
                term, full, cells);
    return step;
}

// ---- side by side ------------------------------------------------------------

bool on_path(const char* name) {
    const char* path = std::getenv("PATH");
    for (std::string_view rest = path ? path : ""; !rest.empty();) {
        const std::size_t colon = rest.find(':');
        if (::access((std::string(rest.substr(0, colon)) + "/" + name).c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return false;
}

struct Contender {
    std::string name;
    std::vector<std::string> start;    // the first frame of a screen with a highlight that steps
    std::string step_key;              // the key that steps it
    std::vector<std::string> version;  // --version alone
};

// A menu of ten items, as long as the exercise's list of lines.
std::vector<std::string> menu(const std::string& program) {
    std::vector<std::string> argv{program, "--menu", "Choose a line", "20", "60", "10"};
    const char* items[] = {"DOCTOR", "MISS", "PICTURE", "STAND", "CLASS", "CLOSE", "MRS.", "DR.", "STUDENT", "PLEASE"};
    for (int i = 0; i < 10; ++i) {
        argv.push_back(std::to_string(i + 1));
        argv.push_back(items[i]);
    }
    return argv;
}

double run_to_end_ms(const std::vector<std::string>& argv) {
    const auto started = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return milliseconds(Clock::now() - started);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Figures {
    std::optional<std::size_t> step_bytes;
    std::optional<double> first_frame_ms;
    std::optional<double> version_ms;
    std::optional<double> peak_mib;
};

Figures measure_contender(const Contender& c, const std::string& directory) {
    Figures figures;
    std::vector<double> starts;
    std::vector<std::size_t> steps;
    double peak = 0;
    for (int run = 0; run < 7; ++run) {
        Child child(c.start, directory, 80, 25, "xterm-256color");
        const auto first = child.first_frame_ms(150, 10);
        if (!first) continue;
        starts.push_back(*first);
        peak = std::max(peak, pty_bench::peak_mb(child.pid()));
        if (run == 0 && !c.step_key.empty()) {
            for (int i = 0; i < 6; ++i) {
                const auto frame = child.key_to_frame(c.step_key);
                child.settle(100);
                if (frame) steps.push_back(frame->bytes);
            }
            peak = std::max(peak, pty_bench::peak_mb(child.pid()));
        }
    }
    if (!starts.empty()) figures.first_frame_ms = median(starts);
    if (!steps.empty()) figures.step_bytes = median(steps);
    if (peak > 0) figures.peak_mib = peak;
    std::vector<double> versions;
    for (int run = 0; run < 30; ++run) versions.push_back(run_to_end_ms(c.version));
    figures.version_ms = median(versions);
    return figures;
}

void side_by_side(const std::string& program, const std::string& directory) {
    std::vector<Contender> contenders{{"korvela", {program, "--terminal"}, "", {program, "--version"}}};
    for (const char* other : {"dialog", "whiptail"}) {
        if (on_path(other)) {
            contenders.push_back({other, menu(other), "\x1bOB", {other, "--version"}});  // arrows in keypad mode
        } else {
            std::printf("%s is not installed: left out of the comparison\n", other);
        }
    }
    std::vector<Figures> figures;
    for (const Contender& c : contenders) figures.push_back(measure_contender(c, directory));
    figures.front().step_bytes = bar_step_;  // the bar's step, measured above

    std::printf(
        "\nside by side, TERM=xterm-256color, 80x25 (korvela: the title screen and a step of the bar;\n"
        "dialog and whiptail: a menu of ten items and a step of its highlight):\n");
    std::printf("%-44s", "figure");
    for (const Contender& c : contenders) std::printf("%10s", c.name.c_str());
    std::printf("   budget for korvela\n");
    const auto row = [&](const char* what, auto value, const char* format, const char* budget) {
        std::printf("%-44s", what);
        for (const Figures& f : figures) {
            const auto v = value(f);
            if (v) {
                std::printf(format, *v);
            } else {
                std::printf("%10s", "-");
            }
        }
        std::printf("   %s\n", budget);
    };
    row(
        "bytes for one step of the highlight", [](const Figures& f) { return f.step_bytes; }, "%10zu", "at most 100");
    row(
        "start-up to the first complete frame, ms", [](const Figures& f) { return f.first_frame_ms; }, "%10.2f",
        "no slower than dialog");
    row(
        "--version alone, ms", [](const Figures& f) { return f.version_ms; }, "%10.2f", "no slower than dialog");
    row(
        "peak resident memory, MiB", [](const Figures& f) { return f.peak_mib; }, "%10.2f", "under 4");
    std::printf(
        "(korvela's first frame for the bar step is the exercise screen; see the lines above for both TERMs)\n");
}

// ---- per key, side by side -------------------------------------------------

// The floor: a program that does nothing but answer each key with the same
// bytes, about as many as a step of a highlight takes.
int echo_program() {
    termios mode{};
    if (::tcgetattr(STDIN_FILENO, &mode) == 0) {
        ::cfmakeraw(&mode);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    }
    const std::string_view first = "\x1b[H\x1b[2J\x1b[5;27HA STATIC ECHO";
    const std::string_view answer = "\x1b[7;20H\x1b[7m  LINE ONE OF TEN  \x1b[m\x1b[8;20H\x1b[4m  LINE TWO   \x1b[m";
    if (::write(STDOUT_FILENO, first.data(), first.size()) < 0) return 1;
    char key[64];
    while (::read(STDIN_FILENO, key, sizeof key) > 0) {
        if (::write(STDOUT_FILENO, answer.data(), answer.size()) < 0) return 1;
    }
    return 0;
}

struct KeyContender {
    std::string name;
    std::unique_ptr<Child> child;
    std::vector<std::string> keys;  // sent in turn, over and over; each one changes the screen
    std::size_t next = 0;
    std::vector<double> latencies_ms;
    double cpu_seconds = 0;
    std::size_t keys_sent = 0;
    std::optional<long long> idle_wakeups;
    bool ready = false;
};

// Nine steps down and nine up: a menu of ten items, or the exercise's ten
// lines, never stepped past an end (where nothing would be drawn).
std::vector<std::string> down_and_up(const std::string& down, const std::string& up) {
    std::vector<std::string> keys(9, down);
    keys.insert(keys.end(), 9, up);
    return keys;
}

void per_key(const std::string& program, const std::string& self, const std::string& directory, const char* term,
             int rounds, int keys_per_turn, int idle_seconds) {
    std::vector<KeyContender> contenders;
    const auto add = [&](const std::string& name, const std::vector<std::string>& argv, std::vector<std::string> keys) {
        KeyContender c;
        c.name = name;
        c.child = std::make_unique<Child>(argv, directory, 80, 25, term);
        c.keys = std::move(keys);
        contenders.push_back(std::move(c));
    };
    add("korvela", {program, "--terminal"}, down_and_up("A", "Q"));
    for (const char* other : {"dialog", "whiptail"}) {
        if (on_path(other)) add(other, menu(other), down_and_up("\x1bOB", "\x1bOA"));  // arrows in keypad mode
    }
    add("echo", {self, "--echo"}, {"x"});

    for (KeyContender& c : contenders) {
        c.ready = c.name == "korvela" ? open_exercise(*c.child) : c.child->first_frame_ms(200, 10).has_value();
        if (!c.ready) std::printf("TERM=%s: %s showed no first frame: left out\n", term, c.name.c_str());
    }

    // Waiting for a key, all at once: each one's sleeps that ended.
    std::vector<std::optional<pty_bench::TaskCounters>> before;
    for (KeyContender& c : contenders) before.push_back(task_counters(c.child->pid()));
    const auto idle_until = Clock::now() + std::chrono::seconds(idle_seconds);
    while (Clock::now() < idle_until) {
        for (KeyContender& c : contenders) c.child->read_some(0);
        ::usleep(200'000);
    }
    for (std::size_t i = 0; i < contenders.size(); ++i) {
        const auto after = task_counters(contenders[i].child->pid());
        if (before[i] && after) contenders[i].idle_wakeups = after->voluntary_switches - before[i]->voluntary_switches;
    }

    std::mt19937 random(std::random_device{}());
    std::vector<std::size_t> order(contenders.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (int round = 0; round < rounds; ++round) {
        std::shuffle(order.begin(), order.end(), random);
        for (const std::size_t i : order) {
            KeyContender& c = contenders[i];
            if (!c.ready) continue;
            const auto cpu_before = task_counters(c.child->pid());
            int sent = 0;
            for (int k = 0; k < keys_per_turn; ++k) {
                const auto frame = c.child->key_to_frame(c.keys[c.next++ % c.keys.size()]);
                if (!frame) {
                    std::printf("TERM=%s: %s answered no key: left out\n", term, c.name.c_str());
                    c.ready = false;
                    break;
                }
                c.latencies_ms.push_back(frame->latency_ms);
                ++sent;
            }
            const auto cpu_after = task_counters(c.child->pid());
            if (cpu_before && cpu_after) {
                c.cpu_seconds += cpu_after->cpu_seconds - cpu_before->cpu_seconds;
                c.keys_sent += static_cast<std::size_t>(sent);
            }
        }
    }

    std::printf(
        "\nper key, TERM=%s, 80x25, %d rounds of %d keys each in a random order (korvela: a step of\n"
        "the exercise's bar; dialog, whiptail: a step of a menu's highlight; echo: the same bytes for every key)\n",
        term, rounds, keys_per_turn);
    std::printf("%-40s", "figure");
    for (const KeyContender& c : contenders) std::printf("%10s", c.name.c_str());
    std::printf("\n");
    const auto row = [&](const char* what, auto value) {
        std::printf("%-40s", what);
        for (const KeyContender& c : contenders) {
            const std::optional<double> v = value(c);
            if (v) {
                std::printf("%10.3f", *v);
            } else {
                std::printf("%10s", "-");
            }
        }
        std::printf("\n");
    };
    const auto latency = [](double p) {
        return [p](const KeyContender& c) -> std::optional<double> {
            if (c.latencies_ms.empty()) return std::nullopt;
            return percentile(c.latencies_ms, p);
        };
    };
    row("key to last byte p50, ms", latency(0.5));
    row("key to last byte p90, ms", latency(0.9));
    row("CPU per key, us", [](const KeyContender& c) -> std::optional<double> {
        if (c.keys_sent == 0) return std::nullopt;
        return 1e6 * c.cpu_seconds / static_cast<double>(c.keys_sent);
    });
    row("keys measured",
        [](const KeyContender& c) -> std::optional<double> { return static_cast<double>(c.latencies_ms.size()); });
    std::printf("%-40s", ("wake-ups waiting for a key, " + std::to_string(idle_seconds) + " s").c_str());
    for (const KeyContender& c : contenders) {
        if (c.idle_wakeups) {
            std::printf("%10lld", *c.idle_wakeups);
        } else {
            std::printf("%10s", "-");
        }
    }
    std::printf("\n");
}

int measure(const std::string& program, const std::string& directory) {
    std::printf("korvela terminal back-end, run in an 80x25 pseudo-terminal: %s\n", program.c_str());
    Child child(program, directory, 80, 25);

    // The first frame: the set-up sequence and every cell of the title screen.
    const auto started = Clock::now();
    if (!child.wait_for("PRESS S TO START THE LESSON", 10)) {
        std::printf("the title screen never appeared\n");
        return 1;
    }
    const double title_ms = milliseconds(Clock::now() - started);
    child.settle(200);
    std::printf("first frame (title screen, set-up sequence included): %zu bytes, shown %.1f ms after start\n",
                child.received(), title_ms);

    // Idle on the title screen.
    const auto cpu_before = child.cpu_seconds();
    const auto idle_start = Clock::now();
    while (Clock::now() - idle_start < std::chrono::seconds(5)) child.read_some(100);
    const auto cpu_after = child.cpu_seconds();
    const double idle_seconds = std::chrono::duration<double>(Clock::now() - idle_start).count();
    if (cpu_before && cpu_after) {
        const double used = *cpu_after - *cpu_before;
        std::printf(
            "CPU while idle on the title screen for %.1f s: %.2f ms, %.3f%% of one core "
            "(budget: under 1%%)\n",
            idle_seconds, used * 1000, 100 * used / idle_seconds);
    } else {
        std::printf("CPU while idle: not measured (no CPU clock for the child)\n");
    }

    // Key to frame, typing a long login line and taking it back.
    child.send("S");
    if (!child.wait_for("WRITE YOUR LOGIN NAME, PLEASE.", 10)) {
        std::printf("the login screen never appeared\n");
        return 1;
    }
    child.settle(200);
    std::vector<double> latencies;
    std::vector<std::size_t> typed_bytes;
    constexpr int line_length = 250;  // the line entry takes up to 255 characters
    for (int i = 0; i < 2 * line_length; ++i) {
        const char key = i < line_length ? static_cast<char>('A' + i % 26) : '\x7f';
        const auto frame = child.key_to_frame(std::string_view(&key, 1));
        if (!frame) {
            std::printf("no frame came back for key %d\n", i + 1);
            return 1;
        }
        latencies.push_back(frame->latency_ms);
        if (i < line_length) typed_bytes.push_back(frame->bytes);
    }
    std::printf(
        "key to frame over %zu keys (%d letters, then as many Backspaces): p50 %.3f ms, p99 %.3f ms, "
        "max %.3f ms (budget: p99 under 5 ms)\n",
        latencies.size(), line_length, percentile(latencies, 0.50), percentile(latencies, 0.99),
        percentile(latencies, 1.0));
    std::printf("one typed character in the line entry: %zu bytes (median; the largest, at a line wrap, %zu)\n",
                median(typed_bytes), *std::max_element(typed_bytes.begin(), typed_bytes.end()));

    for (const char* term : {"tmux-256color", "xterm-256color"}) bar_step_ = bar_steps(program, directory, term);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--echo") return echo_program();
    const std::string program = find_program(argc, argv);
    if (::access(program.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "terminal_bench: cannot run %s\n", program.c_str());
        return 1;
    }
    // The lesson may write its score file: give it a directory of its own.
    std::string directory = (std::filesystem::temp_directory_path() / "korvela-bench-XXXXXX").string();
    if (!::mkdtemp(directory.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    // --per-key after the program's path: only the per-key comparison.
    const bool per_key_only = argc > 2 && std::string_view(argv[2]) == "--per-key";
    int status = per_key_only ? 0 : measure(program, directory);
    if (status == 0 && !per_key_only) side_by_side(program, directory);
    if (status == 0) {
        const std::string self = std::filesystem::canonical("/proc/self/exe").string();
        for (const char* term : {"xterm-256color", "tmux-256color"})
            per_key(program, self, directory, term, 30, 10, 20);
    }
    std::filesystem::remove_all(directory);
    return status;
}
