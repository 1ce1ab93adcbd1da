#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "backends/stores/folder/atomic_file.h"
#include "record/record_store.h"

// Score files in a folder on disk, each written as an AtomicFile: a reader
// (or a crash) sees the old file or the new, never half of one.  Many
// programs, on many machines, may save into one folder at the same moment:
// a free name is taken so that only one of them gets it (see AtomicFile's
// Existing::keep), a student's own file is replaced only under the name's
// lock and only while it is still hers, and an earlier run's file is first
// kept in the folder earlier/ beside it.

namespace korvela {

class FolderStore : public RecordStore {
public:
    // Files go in `directory` (the current directory by default).
    // What programs of this machine killed while saving left there is
    // removed first.
    explicit FolderStore(std::string directory = ".", const FileCalls& calls = system_file_calls());
    FolderStore(const FolderStore&) = delete;
    FolderStore& operator=(const FolderStore&) = delete;

    bool save(std::string_view name, std::string_view bytes, const NameJudge& judge) override;
    std::string locked_by() const override { return locked_by_; }
    std::string location(std::string_view name) const override;

    // The first line of what stands under this name, without its line end:
    // nothing when the name is free, an empty line when something is there
    // that cannot be read as a file.  It never changes what is there.
    std::optional<std::string> first_line(std::string_view name);

private:
    std::string path_of(std::string_view name) const;
    bool commit_as_judged(const NameJudge& judge, std::optional<std::string> looked);
    void keep_earlier(const std::string& earlier_name);
    int keep_copy(const std::string& folder, const std::string& earlier_name);
    [[noreturn]] void fail(int error);

    std::string directory_;
    FileCalls calls_;  // for the first lines
    AtomicFile file_;
    std::string name_;  // of the file being written
    // A file whose name a classmate took stays ready (flushed) for the next
    // name: when the next save's bytes are the same, that one takes the name
    // instead, so a crowd on a network folder writes one file each, not one
    // for every name it tries.
    std::string ready_bytes_;
    std::string locked_by_;  // of the last save refused, when a lock is why
};

// Whether score files can be made in the folder: nothing when they can,
// otherwise the reason (the system's words).  It makes and removes one
// temporary file to find out, so it also sees a read-only disk.
std::optional<std::string> folder_unwritable_reason(const std::string& directory);

}  // namespace korvela
