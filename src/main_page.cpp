// korvela in a web page: the same lesson on the browser back-end.

#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/program.h"
#include "backends/stores/browser/browser_store.h"
#include "backends/stores/platform/platform_store.h"
#include "backends/web/browser_backend.h"
#include "backends/web/browser_own_texts.h"
#include "console/console.h"
#include "lesson/lesson.h"
#include "report/resumed_attempt.h"
#include "texts/texts_file.h"

// clang-format off
// The score file of the platform's attempt so far (page/scorm.js): what a
// resumed attempt gave back, or what this visit kept since, as UTF-8 in
// memory the caller frees; null when there is none (and from a platform
// kind that gives none back, cmi5.js).
EM_JS(char*, korvela_platform_attempt_file, (int* size), {
    var text = korvelaScorm.attemptFile ? korvelaScorm.attemptFile() : null;
    if (text === null) return 0;
    var bytes = new TextEncoder().encode(text), copy = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, copy);
    HEAPU8[copy + bytes.length] = 0;
    setValue(size, bytes.length, 'i32');
    return copy;
});
// clang-format on

namespace {

std::optional<std::string> platform_attempt_file() {
    int size = 0;
    char* bytes = korvela_platform_attempt_file(&size);
    if (!bytes) return std::nullopt;
    std::string file(bytes, static_cast<std::size_t>(size));
    std::free(bytes);
    return file;
}

}  // namespace

int main() {
    korvela::Lesson lesson;
    std::unique_ptr<korvela::RecordStore> store;
    if (korvela::platform_attempt_started()) {
        // In a learning platform everything goes to the learner's record:
        // nothing of this browser's is read or kept.
        store = korvela::make_platform_store();
        // A reopened attempt goes on where it stopped, when what the
        // platform kept is this learner's score file.
        lesson.kept.take_up_attempt = [](korvela::Lesson& now) {
            if (auto file = platform_attempt_file()) korvela::resume_from_score_file(now, *file);
        };
    } else {
        store = korvela::make_browser_store();
        // The teacher's texts file kept in this browser, checked as --texts
        // checks one; with a problem the lesson runs on the built-in texts.
        if (auto kept = korvela::kept_texts_file()) {
            korvela::TextsReading reading = korvela::read_texts_of_size(kept->name, kept->bytes, kept->bytes.size());
            std::vector<std::string> titles;
            for (const korvela::OwnText& text : reading.texts) titles.push_back(text.title);
            korvela::show_own_texts(titles, reading.problems);
            lesson.kept.own_texts = std::move(reading.texts);
        }
    }

    const auto backend = korvela::make_browser_backend();
    korvela::Console console(*backend);
    const int status = korvela::run_program(console, *store, lesson);
    korvela::announce_program_end(status);
    return status;
}
