#include "support/platform_record.h"

#include "backends/stores/folder/folder_storage.h"
#include "console/error_numbers.h"

namespace korvela::testing {

namespace {

class PlatformRecordStorage : public ScoreStorage {
public:
    PlatformRecordStorage(const std::string& directory, std::shared_ptr<PlatformRecord> record)
        : folder_(directory), record_(std::move(record)) {}

    void begin(std::string_view name) override { folder_.begin(name); }
    void write(std::string_view bytes) override { folder_.write(bytes); }
    void commit() override {
        if (record_->refuse) {
            folder_.abandon();
            throw ScoreFileError{error_number::device_failure};
        }
        folder_.commit();
    }
    void abandon() noexcept override { folder_.abandon(); }
    bool is_open() const override { return folder_.is_open(); }
    std::optional<std::string> first_line(std::string_view) override { return std::nullopt; }
    std::string location(std::string_view name) const override { return "the platform's record, " + std::string(name); }

    void progress(const LessonProgress& progress) override {
        if (record_->refuse) throw ScoreFileError{error_number::device_failure};
        record_->told.push_back(progress);
    }
    bool one_learner() const override { return true; }

private:
    FolderStorage folder_;
    std::shared_ptr<PlatformRecord> record_;
};

}  // namespace

std::unique_ptr<ScoreStorage> make_platform_record_storage(const std::string& directory,
                                                           std::shared_ptr<PlatformRecord> record) {
    return std::make_unique<PlatformRecordStorage>(directory, std::move(record));
}

}  // namespace korvela::testing
