/*
 * Runs saves and progress through two stores in turn, rewrapping the second's ScoreFileError as
 * SecondStoreFailed so that a caller can tell whose failure it is. A save leaves its name behind
 * for a later progress call to report.
 */
#include "backends/stores/fan_out_store.h"

#include <optional>

#include "console/error_numbers.h"

namespace korvela {

FanOutStore::FanOutStore(std::unique_ptr<RecordStore> first, std::unique_ptr<RecordStore> second)
    : first_(std::move(first)), second_(std::move(second)) {}

bool FanOutStore::save(std::string_view name, std::string_view bytes, const NameJudge& judge) {
    if (!first_->save(name, bytes, judge)) return false;
    // Set before the second is tried, so it stands even when that save throws; until a first save
    // it is empty.
    name_ = std::string(name);
    bool taken = false;
    try {
        taken = second_->save(name, bytes, judge);
    } catch (const ScoreFileError& error) {
        throw SecondStoreFailed{error.error_number, second_->location(name)};
    }
    // Someone else's file stands under the name there: the second keeps
    // hers, and this file is not in it.
    if (!taken) throw SecondStoreFailed{error_number::access_denied, second_->location(name)};
    return true;
}

std::string FanOutStore::location(std::string_view name) const { return first_->location(name); }

void FanOutStore::progress(const LessonProgress& progress) {
    std::optional<ScoreFileError> first_failed;
    try {
        first_->progress(progress);
    } catch (const ScoreFileError& error) {
        // Held back as a copy, since throwing here would skip the second store.
        first_failed = error;  // the second is told all the same
    }
    try {
        second_->progress(progress);
    } catch (const ScoreFileError& error) {
        // When both fail, only the first's error goes out, below.
        if (!first_failed) throw SecondStoreFailed{error.error_number, second_->location(name_)};
    }
    if (first_failed) throw *first_failed;
}

void FanOutStore::run_started() {
    first_->run_started();
    second_->run_started();
}

bool FanOutStore::one_learner() const { return first_->one_learner() || second_->one_learner(); }

}  // namespace korvela
