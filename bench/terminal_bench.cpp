// Figures for the terminal back-end, measured on the real program in a
// pseudo-terminal: CPU used while idle, the time from a key to its frame,
// and the bytes a frame takes.  It prints figures and asserts nothing.
//
// usage: terminal_bench [path/to/korvela]   (default: korvela beside this
// program or in the directory above it)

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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pty_child.h"

namespace {

using pty_bench::Child;
using pty_bench::Clock;
using pty_bench::milliseconds;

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
        std::printf("CPU while idle on the title screen for %.1f s: %.2f ms, %.3f%% of one core "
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
    std::printf("key to frame over %zu keys (%d letters, then as many Backspaces): p50 %.3f ms, p99 %.3f ms, "
                "max %.3f ms (budget: p99 under 5 ms)\n",
                latencies.size(), line_length, percentile(latencies, 0.50), percentile(latencies, 0.99),
                percentile(latencies, 1.0));
    std::printf("one typed character in the line entry: %zu bytes (median; the largest, at a line wrap, %zu)\n",
                median(typed_bytes), *std::max_element(typed_bytes.begin(), typed_bytes.end()));

    // On to the exercise for one step of the highlight bar.
    const auto step_to = [&](std::string_view keys, std::string_view text) {
        child.send(keys);
        const bool shown = child.wait_for(text, 10);
        child.settle(300);
        return shown;
    };
    const bool exercise = step_to("ANNA\r", "WRITE YOUR SECTION") && step_to("OPB\r", "PRESS Z TO CONTINUE.") &&
                          step_to("Z", "INPUT THE NUMBER OF THE TEXT") && step_to("1\r", "RETURN=CHOOSE");
    if (!exercise) {
        std::printf("highlight bar: not measured (the exercise screen did not appear)\n");
    } else {
        std::vector<std::size_t> step_bytes;
        for (const char* key : {"A", "A", "A", "Q", "Q", "Q"}) {
            const auto frame = child.key_to_frame(key);
            child.settle(100);
            if (frame) step_bytes.push_back(frame->bytes);
        }
        const std::size_t from = child.received();
        child.resize(100, 30);  // a new size repaints every cell
        child.settle(300);
        const std::size_t full = child.received() - from;
        if (step_bytes.empty()) {
            std::printf("highlight bar: no frame came back for its steps\n");
        } else {
            std::printf("one step of the highlight bar (A or Q in the exercise): %zu bytes (median of %zu)\n",
                        median(step_bytes), step_bytes.size());
        }
        std::printf("full redraw of the exercise screen (forced by a resize to 100x30): %zu bytes\n", full);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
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
    const int status = measure(program, directory);
    std::filesystem::remove_all(directory);
    return status;
}
