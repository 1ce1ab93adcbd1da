#include "record/records.h"

#include "console/error_numbers.h"

namespace korvela {

bool Records::save(Console& console, std::string_view name, std::string_view bytes, const NameJudge& judge) {
    last_name_ = name;
    if (name.empty()) failed(console, error_number::empty_file_name, store_.location(name));
    try {
        if (!store_.save(name, bytes, judge)) return false;
    } catch (const ScoreFileError& error) {
        failed(console, error.error_number, store_.location(name));
    } catch (const SecondStoreFailed& error) {
        // Saved all the same: the first store has it whole.  The second's
        // failure stays on the screen and in the teacher's menu.
        saved(console, store_.location(name));
        show_failure(console, error.error_number, error.location);
        return true;
    }
    saved(console, store_.location(name));
    return true;
}

void Records::progress(Console& console, const LessonProgress& progress) {
    try {
        store_.progress(progress);
    } catch (const ScoreFileError& error) {
        failed(console, error.error_number, store_.location(last_name_));
    } catch (const SecondStoreFailed& error) {
        failed(console, error.error_number, error.location);
    }
}

void Records::saved(Console& console, std::string location) {
    failure_.reset();
    saved_since_start_ = true;
    saved_location_ = std::move(location);
    console.set_unfinished({});
    console.set_saved_to(saved_location_);
}

void Records::failed(Console& console, int error_number, std::string location) {
    show_failure(console, error_number, std::move(location));
    throw *failure_;
}

void Records::show_failure(Console& console, int error_number, std::string location) {
    SaveFailed failure{error_line(error_number), std::move(location)};
    console.show_at_once(failure.report);
    console.show_at_once(fitted_to_row(failure.location));  // one row: the screen stays still
    failure_ = failure;
    // Ending is what the teacher may choose then, but it is no success.
    if (unsaved())
        console.set_unfinished("korvela: the scores were not saved: " + failure.report + ": " + failure.location);
}

void Records::forget() {
    store_.new_run();
    failure_.reset();
    saved_since_start_ = false;
    saved_location_.clear();
    last_name_.clear();
    store_.run_started();
}

}  // namespace korvela
