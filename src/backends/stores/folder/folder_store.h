#pragma once

#include <sys/types.h>

#include <map>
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
// kept beside it under a name of its own.  Every file is made with the
// rights 0640, so that in a class folder (the teacher's, sticky, in the
// teachers' group) a student's files are hers and the teacher's alone.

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
    std::string refused_because() const override { return refused_because_; }
    void new_run() override;
    std::string location(std::string_view name) const override;

    // Which file a name holds: its device and inode.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Identity&) const = default;
    };

private:
    // What stands under a name.
    struct Look {
        bool there = false;
        bool own = false;       // a score file of this user's that she may replace (see look)
        Identity identity;      // there
        std::string bytes;      // own: the whole file
        bool changing = false;  // changed under every look made: to be looked at again under the lock
    };
    // What a save of this run placed under a name.
    struct Placed {
        Identity identity;
        std::string bytes;
    };
    Look look(std::string_view name);
    Look look_once(std::string_view name, bool& changing);
    Standing judged(std::string_view name, const Look& found, const NameJudge& judge) const;
    std::string path_of(std::string_view name) const;
    bool commit_as_judged(const NameJudge& judge, Look looked);
    void keep_earlier(const std::string& earlier_name, const std::string& bytes);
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
    std::string refused_because_;                  // of the last save refused (see RecordStore)
    std::map<std::string, Placed> placed_;         // this run's files, by name
    std::map<std::string, Placed> placed_before_;  // earlier runs' of this program
    std::string_view saving_;                      // the bytes of the save under way
    bool holding_lock_ = false;                    // judging under the name's lock
};

// Whether score files can be made in the folder: nothing when they can,
// otherwise the reason (the system's words).  It makes and removes one
// temporary file to find out, so it also sees a read-only disk.
std::optional<std::string> folder_unwritable_reason(const std::string& directory);

}  // namespace korvela
