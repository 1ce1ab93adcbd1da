// The whole program under a long run of random students: thousands of
// lessons in one process, each ended by the stop key at a random moment or
// by ten completed texts, restarted from the teacher's menu.  The student
// checks every screen it reaches against its own model of the lesson and
// every saved score file against the turns it counted.
//
// KORVELA_SOAK_RESTARTS sets the number of restarts (10000 by default; the
// sanitizer and WebAssembly builds run fewer), KORVELA_SOAK_SEED the seed.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/program.h"
#include "backends/stores/folder/folder_store.h"
#include "console/console.h"
#include "lesson/lesson.h"
#include "soak/random_student.h"

#ifndef KORVELA_SOAK_DEFAULT_RESTARTS
#define KORVELA_SOAK_DEFAULT_RESTARTS 10000
#endif

namespace korvela {
namespace {

long from_environment(const char* name, long fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvela-soak-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory");
        path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

TEST(Soak, RandomStudentsThroughThousandsOfRestartsKeepEveryScoreFileRight) {
    const long restarts = from_environment("KORVELA_SOAK_RESTARTS", KORVELA_SOAK_DEFAULT_RESTARTS);
    const auto seed = static_cast<std::uint64_t>(from_environment("KORVELA_SOAK_SEED", 1997));
    ScratchDirectory directory;
    Lesson lesson;
    soak::RandomStudent student(lesson, directory.path(), seed, restarts);
    FolderStore store(directory.path().string());
    Console console(student);

    const auto started = std::chrono::steady_clock::now();
    int status = -1;
    try {
        status = run_program(console, store, lesson);
    } catch (const soak::SoakFault& fault) {
        FAIL() << fault.what;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(student.asked_to_leave());
    const soak::Totals& t = student.totals();
    EXPECT_EQ(t.restarts, restarts);
    std::printf(
        "soak: seed %llu, %ld restarts, %ld keys, %ld stop key presses, %ld requests to leave, %ld texts completed "
        "(%ld wrong checks), %ld lessons of ten texts, %ld score files checked, %.1f s\n",
        static_cast<unsigned long long>(seed), t.restarts, t.keys, t.stop_presses, t.leave_requests, t.texts_completed,
        t.wrong_checks, t.ten_text_lessons, t.saves_checked, seconds);
}

}  // namespace
}  // namespace korvela
