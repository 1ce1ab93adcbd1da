#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "record/record_store.h"

// What a run's saves go through: the store they go to, the last save's
// failure and where the last good one went.  A save is one call to the
// store with the whole file, and no Console call happens while it runs, so
// no stop point can leave a file half-written.  A failure shows the error
// report's line and where the file was to go, at once (no stop point), then
// throws SaveFailed; the program goes on.

namespace korvela {

// Thrown by save and progress when the store refused, once the report is on
// the screen.  An old file of that name is as it was.
struct SaveFailed {
    std::string report;    // "Error 61 disk full"
    std::string location;  // the full path (or what stands for one)
};

class Records {
public:
    explicit Records(RecordStore& store) : store_(store) {}
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;

    // Keeps `bytes` under the disk name `name` as `judge` allows (see
    // RecordStore::save); false when the name is someone else's.  A save
    // that only the second of two stores refused (SecondStoreFailed) counts
    // as saved: true, with the second's failure shown and kept.
    bool save(Console& console, std::string_view name, std::string_view bytes, const NameJudge& judge);

    // The lesson's progress, handed to the store.  A failure is shown as a
    // save's is, and throws SaveFailed.
    void progress(Console& console, const LessonProgress& progress);

    bool one_learner() const { return store_.one_learner(); }
    // After a false save: why, when not a classmate's file (see
    // RecordStore::refused_because).
    std::string refused_because() const { return store_.refused_because(); }

    // The last save's failure, until a save succeeds or the program starts
    // again.
    const std::optional<SaveFailed>& failure() const { return failure_; }
    // Whether the scores are on no disk at all: a save failed and none has
    // succeeded since the start (a later save writes the same results).  A
    // program that ends so ends with exit status 1 and says so once the
    // display is back.
    bool unsaved() const { return failure_ && !saved_since_start_; }
    // Where the last good save of this run went; empty before one.
    const std::string& saved_location() const { return saved_location_; }

    // The start of a run: no save made, none failed; the store is told
    // (RecordStore::run_started).
    void forget();

private:
    [[noreturn]] void failed(Console& console, int error_number, std::string location);
    void show_failure(Console& console, int error_number, std::string location);
    void saved(Console& console, std::string location);

    RecordStore& store_;
    std::optional<SaveFailed> failure_;
    bool saved_since_start_ = false;
    std::string saved_location_;
    std::string last_name_;  // of the last save tried, for where a progress failure was to go
};

}  // namespace korvela
