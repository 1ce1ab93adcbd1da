// korvela in a web page: the same lesson on the browser back-end.

#include <memory>
#include <utility>

#include "app/program.h"
#include "backends/stores/browser/browser_store.h"
#include "backends/stores/platform/platform_store.h"
#include "backends/web/browser_backend.h"
#include "backends/web/browser_own_texts.h"
#include "console/console.h"
#include "lesson/lesson.h"
#include "texts/texts_file.h"

int main() {
    korvela::Lesson lesson;
    std::unique_ptr<korvela::RecordStore> store;
    if (korvela::platform_attempt_started()) {
        // In a learning platform everything goes to the learner's record:
        // nothing of this browser's is read or kept.
        store = korvela::make_platform_store();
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
