#pragma once

#include <memory>
#include <string>

#include "record/record_store.h"

// One record to two stores: a folder and a learning platform, say, or a
// platform and the browser.
//
// The first store decides.  It is asked first; when it refuses (an error,
// or the name is someone else's there) that is the save's outcome and the
// second is not asked, so the second never holds a file the first lacks.
// Once the first has the file whole the save counts as saved, and the
// second is given the same name, bytes and judge: when it refuses, save
// throws SecondStoreFailed with its error and its location, which Records
// takes as a save (the exit status stays 0) whose second failure is shown
// and kept for the teacher's menu like any save's failure, never dropped.  Progress goes to both; the first's failure
// is a ScoreFileError, the second's a SecondStoreFailed.  A run is one learner's when either store is a learner's
// record.

namespace korvela {

class FanOutStore : public RecordStore {
public:
    FanOutStore(std::unique_ptr<RecordStore> first, std::unique_ptr<RecordStore> second);

    bool save(std::string_view name, std::string_view bytes, const NameJudge& judge) override;
    std::string refused_because() const override { return first_->refused_because(); }
    void new_run() override {
        first_->new_run();
        second_->new_run();
    }
    std::string location(std::string_view name) const override;
    void progress(const LessonProgress& progress) override;
    void run_started() override;
    bool one_learner() const override;

private:
    std::unique_ptr<RecordStore> first_;
    std::unique_ptr<RecordStore> second_;
    std::string name_;  // of the last file the first took, for where progress was to go
};

}  // namespace korvela
