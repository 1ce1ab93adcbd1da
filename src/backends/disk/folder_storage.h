#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "backends/disk/atomic_file.h"
#include "console/score_storage.h"

// Score files in a folder on disk, each written as an AtomicFile: a reader
// (or a crash) sees the old file or the new, never half of one.  Many
// programs, on many machines, may save into one folder at the same moment:
// a free name is taken so that only one of them gets it (see AtomicFile's
// Existing::keep), a student's own file is replaced only under the name's
// lock and only while it is still hers, and an earlier run's file is first
// kept in the folder earlier/ beside it.

namespace korvela {

class FolderStorage : public ScoreStorage {
public:
    // Files go in `directory` (the current directory by default).
    // What programs of this machine killed while saving left there is
    // removed first.
    explicit FolderStorage(std::string directory = ".", const FileCalls& calls = system_file_calls());
    FolderStorage(const FolderStorage&) = delete;
    FolderStorage& operator=(const FolderStorage&) = delete;

    void begin(std::string_view name) override;
    void write(std::string_view bytes) override;
    void commit() override;
    void abandon() noexcept override;
    void judge_names_by(NameJudge judge) override { judge_ = std::move(judge); }
    bool is_open() const override { return file_.is_open() || pending_; }
    std::optional<std::string> first_line(std::string_view name) override;
    std::string location(std::string_view name) const override;

private:
    std::string path_of(std::string_view name) const;
    std::optional<std::string> look_at(std::string_view name);
    void commit_as_judged();
    void keep_earlier(const std::string& earlier_name);
    int keep_copy(const std::string& folder, const std::string& earlier_name);
    [[noreturn]] void fail(int error);

    std::string directory_;
    FileCalls calls_;  // for the first lines
    AtomicFile file_;
    NameJudge judge_;
    std::string name_;  // of the file being written
    // A file whose name a classmate took stays ready (flushed) for the next
    // name; the next file's bytes are gathered (pending) and, when they are
    // the same, that one takes the name instead: a crowd on a network
    // folder writes one file each, not one for every name it tries.
    std::string bytes_;
    std::string pending_bytes_;
    bool pending_ = false;
    // The last look at a name (first_line), which the commit that follows
    // takes as its first: on a network folder every look is a round trip.
    std::optional<std::pair<std::string, std::optional<std::string>>> last_look_;
};

// The folder, beside the score files, that keeps earlier runs' files.
inline constexpr const char* earlier_folder = "earlier";

// Whether score files can be made in the folder: nothing when they can,
// otherwise the reason (the system's words).  It makes and removes one
// temporary file to find out, so it also sees a read-only disk.
std::optional<std::string> folder_unwritable_reason(const std::string& directory);

}  // namespace korvela
