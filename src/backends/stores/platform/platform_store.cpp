#include "backends/stores/platform/platform_store.h"

#include <emscripten.h>

#include <string>

#include "console/error_numbers.h"

// The page's side is window.korvelaScorm: src/backends/web/page/scorm.js, or
// cmi5.js in its place when a cmi5 launch opened the page.  Each call gives 0
// when the platform took it all.

// clang-format off
EM_JS(int, korvela_platform_begin, (), {
    return korvelaScorm.begin() ? 1 : 0;
});
EM_JS(int, korvela_platform_keep, (const char* bytes, int size), {
    return korvelaScorm.keep(HEAPU8.slice(bytes, bytes + size));
});
EM_JS(int, korvela_platform_progress, (const char* file, int size, int text, const char* title, int turns,
                                       int fewest, int score, int completed), {
    return korvelaScorm.progress({
        file: HEAPU8.slice(file, file + size), text: text, title: UTF8ToString(title), turns: turns,
        fewestTurns: fewest, score: score, completed: completed !== 0
    });
});
// clang-format on

namespace korvela {

namespace {

void check(int result) {
    if (result != 0) throw ScoreFileError{error_number::device_failure};
}

class PlatformStore : public RecordStore {
public:
    // The record is this learner's alone: no classmate's file to keep apart,
    // so the judge has nothing to judge.
    bool save(std::string_view name, std::string_view bytes, const NameJudge&) override {
        if (name.empty()) throw ScoreFileError{error_number::empty_file_name};
        check(korvela_platform_keep(bytes.data(), static_cast<int>(bytes.size())));
        return true;
    }

    std::string location(std::string_view name) const override {
        return "the learning platform's record, " + std::string(name);
    }

    void progress(const LessonProgress& p) override {
        check(korvela_platform_progress(p.score_file.data(), static_cast<int>(p.score_file.size()), p.text,
                                        p.title.c_str(), p.turns, p.fewest_turns, p.score, p.completed ? 1 : 0));
    }

    bool one_learner() const override { return true; }
};

}  // namespace

bool platform_attempt_started() { return korvela_platform_begin() != 0; }

std::unique_ptr<RecordStore> make_platform_store() { return std::make_unique<PlatformStore>(); }

}  // namespace korvela
