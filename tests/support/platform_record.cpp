/*
 * A record store for tests that writes score files through a folder store and appends every
 * progress told to a record shared with the test. While that record's refuse flag is set, saving
 * and telling progress both throw a device failure before the folder or the list is touched.
 */
#include "support/platform_record.h"

#include "backends/stores/folder/folder_store.h"
#include "console/error_numbers.h"

namespace korvela::testing {

namespace {

class PlatformRecordStore : public RecordStore {
public:
    PlatformRecordStore(const std::string& directory, std::shared_ptr<PlatformRecord> record)
        : folder_(directory), record_(std::move(record)) {}

    // One learner's record: whatever stands under the name is replaced.
    bool save(std::string_view name, std::string_view bytes, const NameJudge&) override {
        if (record_->refuse) throw ScoreFileError{error_number::device_failure};
        // The caller's judge goes unused: this one answers same_run without looking at the name or
        // the old content.
        return folder_.save(name, bytes, [](std::string_view, const std::optional<std::string>&) {
            return Standing{Standing::Kind::same_run, {}};
        });
    }
    std::string location(std::string_view name) const override { return "the platform's record, " + std::string(name); }

    void progress(const LessonProgress& progress) override {
        if (record_->refuse) throw ScoreFileError{error_number::device_failure};
        record_->told.push_back(progress);
    }
    bool one_learner() const override { return true; }

private:
    FolderStore folder_;
    // Shared with the test, which can set refuse or read told while the store is owned elsewhere.
    std::shared_ptr<PlatformRecord> record_;
};

}  // namespace

std::unique_ptr<RecordStore> make_platform_record_store(const std::string& directory,
                                                        std::shared_ptr<PlatformRecord> record) {
    return std::make_unique<PlatformRecordStore>(directory, std::move(record));
}

}  // namespace korvela::testing
