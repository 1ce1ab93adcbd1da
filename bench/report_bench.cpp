// The class report over 10,000 score files written by the lesson's own
// writer: the time of `korvela report` and its peak memory (budgets: under
// 1 s and under 50 MB), for the terminal table, the CSV and the page.
// Each run is a fresh process (this program again), whose peak resident
// memory counts from its exec; its output goes to /dev/null.  It prints
// figures and asserts nothing.
//
// usage: report_bench [FILES]   (default 10000)

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "backends/headless/headless_backend.h"
#include "backends/stores/folder/atomic_file.h"
#include "backends/stores/folder/folder_store.h"
#include "console/console.h"
#include "record/score_record.h"
#include "report/report_command.h"
#include "texts/catalogue.h"

namespace {

namespace fs = std::filesystem;

constexpr double time_budget_s = 1.0;
constexpr double memory_budget_mb = 50;

// Five characters of a login name go into the file name: short enough that
// every file keeps its own.
std::string base_36(int n) {
    std::string digits;
    do {
        digits.insert(digits.begin(), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[n % 36]);
        n /= 36;
    } while (n > 0);
    return digits;
}

// Students of six sections, each with some of the thirteen texts done.
void write_class(const fs::path& folder, int files) {
    korvela::HeadlessBackend backend;
    korvela::FolderStore store(folder.string());
    korvela::Console console(backend);
    std::mt19937 random(1997);
    korvela::Lesson lesson;
    korvela::load_catalogue(lesson);
    lesson.student_count = 1;
    for (int i = 0; i < files; ++i) {
        lesson.student.section_code = std::string("OP") + static_cast<char>('A' + i % 6);
        lesson.student.login_name = "S" + base_36(i);
        long score = 0;
        for (int slot = 1; slot <= korvela::text_slots; ++slot) {
            const int tries = slot <= 13 && random() % 3 != 0 ? 1 + static_cast<int>(random() % 25) : 0;
            lesson.results.tries_table[slot] = tries;
            lesson.results.result_lines[slot] = korvela::result_line(slot, tries);
            score += tries;
        }
        lesson.student.score = score;
        korvela::ScoreRecord record = korvela::score_record(lesson);
        record.date = console.today_text();
        record.time = console.time_text();
        store.save(korvela::score_file_disk_name(record.file_name), korvela::score_file_bytes(record),
                   [](std::string_view, const std::optional<std::string>&) {
                       return korvela::Standing{korvela::Standing::Kind::free, {}};
                   });
    }
}

double peak_mb_of_self() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(status);
    return static_cast<double>(kib) / 1024;
}

// In the fresh process: the command, its time and peak sent back on fd 3.
int child(const std::vector<std::string>& args) {
    std::FILE* null = std::fopen("/dev/null", "w");
    const auto started = std::chrono::steady_clock::now();
    const auto write_file = [](const std::string& path, std::string_view bytes) {
        return korvela::write_file_atomically(path, bytes, korvela::Existing::replace);
    };
    const int status = korvela::run_report_command(args, write_file, null, null);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fclose(null);
    dprintf(3, "%d %f %f\n", status, seconds, peak_mb_of_self());
    return 0;
}

void measure(const char* what, const std::vector<std::string>& args) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe_fds[1], 3);
        std::vector<std::string> argv_text{"report_bench", "--child"};
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argv_text) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    char text[128] = {};
    const ssize_t got = ::read(pipe_fds[0], text, sizeof text - 1);
    ::close(pipe_fds[0]);
    int wait_status = 0;
    ::waitpid(pid, &wait_status, 0);
    int status = -1;
    double seconds = 0, peak = 0;
    if (got <= 0 || std::sscanf(text, "%d %lf %lf", &status, &seconds, &peak) != 3) {
        std::printf("report %-6s no result from the run\n", what);
        return;
    }
    std::printf("report %-6s %7.3f s (budget %.0f s: %s)   peak %6.1f MB (budget %.0f MB: %s)   exit status %d\n", what,
                seconds, time_budget_s, seconds < time_budget_s ? "within" : "OVER", peak, memory_budget_mb,
                peak < memory_budget_mb ? "within" : "OVER", status);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--child") == 0)
        return child(std::vector<std::string>(argv + 2, argv + argc));
    const int files = argc > 1 ? std::atoi(argv[1]) : 10000;

    std::string pattern = (fs::temp_directory_path() / "korvela-report-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    const fs::path folder = pattern;
    const auto started = std::chrono::steady_clock::now();
    write_class(folder, files);
    const double written = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%d score files written in %.2f s\n", files, written);

    measure("table", {folder.string()});
    measure("csv", {"--csv", "-", folder.string()});
    measure("html", {"--html", "-", folder.string()});

    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
