#include "backends/stores/folder/folder_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "backends/stores/folder/name_lock.h"
#include "console/error_numbers.h"
#include "record/name_judge.h"

namespace korvela {

namespace {

void throw_if_failed(int error) {
    if (error != 0) throw ScoreFileError{error_number_for_errno(error)};
}

// A save needs the name for a moment only; a name that stays contested this
// many times running is given up for the next one.
constexpr int most_tries_for_a_name = 20;

// A score file's rights wherever it is kept: its student's to read and
// write, her group's (the teachers', in a class folder) to read, nobody
// else's, whatever her umask.
constexpr mode_t kept_file_mode = 0640;

// Larger than any score file (22 lines, a login name of at most 255 typed
// characters twice, titles of a line each).
constexpr std::size_t largest_score_file = 64 * 1024;

// Why a save left the name to another program of the same student's.
constexpr const char* her_other_lesson_said = "YOUR OTHER LESSON HAS THE NAME";

// Names an earlier run's file may take, the last of them unforeseeable.
constexpr int most_kept_names = 999;

FolderStore::Identity identity_of(const std::string& path) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) return {};
    return {entry.st_dev, entry.st_ino};
}

}  // namespace

void FolderStore::new_run() {
    placed_.merge(placed_before_);
    placed_before_ = std::move(placed_);
    placed_.clear();
}

FolderStore::FolderStore(std::string directory, const FileCalls& calls)
    : directory_(std::move(directory)), calls_(calls), file_(calls) {
    remove_leftovers(directory_);
}

void FolderStore::fail(int error) {
    file_.abandon();
    throw ScoreFileError{error_number_for_errno(error)};
}

std::string FolderStore::path_of(std::string_view name) const { return directory_ + "/" + std::string(name); }

std::string FolderStore::location(std::string_view name) const {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::absolute(directory_, error);
    if (error) folder = directory_;
    std::string path = (folder / std::string(name)).lexically_normal().string();
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool FolderStore::save(std::string_view name, std::string_view bytes, const NameJudge& judge) {
    if (name.empty()) throw ScoreFileError{error_number::empty_file_name};
    refused_because_.clear();
    saving_ = bytes;
    // A classmate's file is left alone before anything is written.  The
    // look stands for the commit's first too: on a network folder every
    // look is a round trip, and what changes after it is caught by the
    // place, which never takes a name that is not free.
    Look looked = look(name);
    if (const Standing first = judged(name, looked, judge); leaves_the_name(first)) {
        if (first.kind == Standing::Kind::her_other_lesson) refused_because_ = her_other_lesson_said;
        return false;
    }
    name_ = std::string(name);
    if (file_.is_ready() && bytes == ready_bytes_) {
        file_.rename_target(name);
    } else {
        file_.abandon();
        ready_bytes_.clear();
        throw_if_failed(file_.begin(directory_, name, kept_file_mode));
        if (const int error = file_.write(bytes)) fail(error);
        if (const int error = file_.flush()) fail(error);
        ready_bytes_ = std::string(bytes);
    }
    if (!commit_as_judged(judge, std::move(looked))) return false;
    // What this run has under the name now: that file, and no other, is
    // the run's own to replace.
    placed_[name_] = Placed{identity_of(path_of(name_)), ready_bytes_};
    ready_bytes_.clear();
    return true;
}

// Another program of hers may put a new file under the name between two
// steps of a look (a rename, or a link and an unlink): the look is made
// again, a few times, before what it sees is taken as not hers.
FolderStore::Look FolderStore::look(std::string_view name) {
    Look found;
    for (int attempt = 0; attempt < 4; ++attempt) {
        bool changing = false;
        found = look_once(name, changing);
        found.changing = changing;
        if (!changing) break;
    }
    return found;
}

FolderStore::Look FolderStore::look_once(std::string_view name, bool& changing) {
    Look found;
    const std::string path = path_of(name);
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) {
        // Nothing there, or the folder cannot be looked into: the name
        // counts as free, and writing the file will say why.
        if (errno == ENOENT || errno == ENOTDIR || errno == EACCES) return found;
        found.there = true;
        return found;
    }
    found.there = true;
    found.identity = {entry.st_dev, entry.st_ino};
    // A student's own file is a plain file of her user's, with no second
    // name (a link would let someone else's name reach it), of a score
    // file's size: another user's file, a link, a folder, a pipe, an empty
    // or an outsized file under her name is never hers, whatever it says.
    if (!S_ISREG(entry.st_mode) || entry.st_uid != ::geteuid() || entry.st_size <= 0 ||
        entry.st_size > static_cast<off_t>(largest_score_file))
        return found;
    if (entry.st_nlink != 1) {
        changing = true;  // or a second name made on purpose: not hers either way
        return found;
    }
    int fd = -1;
    do {
        fd = calls_.open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        changing = errno == ENOENT;
        return found;
    }
    // The file read is the one looked at (not one put there since).
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && opened.st_dev == entry.st_dev && opened.st_ino == entry.st_ino) {
        char buffer[8192];
        for (;;) {
            const ssize_t got = calls_.read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            found.bytes.append(buffer, static_cast<std::size_t>(got));
            if (found.bytes.size() > largest_score_file) break;
        }
        found.own = !found.bytes.empty() && found.bytes.size() <= largest_score_file;
    } else {
        changing = true;
    }
    calls_.close(fd);
    return found;
}

// This run's own file is the one it placed, still as it placed it; of any
// other the judge decides, from its first line (an empty one for what can
// be nobody's own).  Two more are known here: a file with this save's very
// bytes, which it may take the place of (nothing is lost), and one that an
// earlier run of this program placed, which is an earlier run's whatever
// its time.
Standing FolderStore::judged(std::string_view name, const Look& found, const NameJudge& judge) const {
    if (!found.there) return judge(name, std::nullopt);
    // Still changing hands (her other programs replacing it, each under
    // the name's lock): what it is is seen under the lock.
    if (found.changing && !holding_lock_) return {Standing::Kind::earlier_run, {}};
    if (!found.own) return judge(name, std::string());
    const auto placed_by = [&](const std::map<std::string, Placed>& files) {
        const auto placed = files.find(std::string(name));
        return placed != files.end() && placed->second.identity == found.identity &&
               placed->second.bytes == found.bytes;
    };
    if (placed_by(placed_)) return {Standing::Kind::same_run, {}};
    std::string line = found.bytes.substr(0, found.bytes.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Standing standing = judge(name, line);
    if (standing.kind == Standing::Kind::someone_elses) return standing;
    if (found.bytes == saving_) return {Standing::Kind::same_run, {}};
    if (standing.kind == Standing::Kind::her_other_lesson && placed_by(placed_before_))
        return {Standing::Kind::earlier_run, earlier_file_name(name, line)};
    return standing;
}

// The file is flushed; what stands under the name decides what happens.
// Another program may change it at any moment until the name is ours, so a
// look that a change has overtaken is made again.
bool FolderStore::commit_as_judged(const NameJudge& judge, Look looked) {
    std::string locked_by;  // a lock that stands in the way: the save goes on at once
    Standing standing{Standing::Kind::free, {}};
    for (int attempt = 0; attempt < most_tries_for_a_name && locked_by.empty(); ++attempt) {
        if (attempt > 0) looked = look(name_);
        standing = judged(name_, looked, judge);
        if (leaves_the_name(standing)) break;
        if (standing.kind == Standing::Kind::free) {
            const int error = file_.place(Existing::keep);
            if (error == 0) return true;
            if (error != EEXIST) fail(error);
            locked_by = file_.locked_by();
            continue;  // taken a moment ago: by whom?
        }
        // The student's own file: replaced only under the name's lock, which
        // every program that replaces or (on a disk without hard links)
        // takes this name holds, and only as it stands under the lock.
        const NameLock lock(directory_, name_);
        if (!lock.held()) {
            locked_by = lock.locked_by();
            break;
        }
        const Look locked_look = look(name_);
        holding_lock_ = true;
        standing = judged(name_, locked_look, judge);
        holding_lock_ = false;
        if (leaves_the_name(standing)) break;
        if (standing.kind == Standing::Kind::free) {
            const int error = file_.place(Existing::keep, true);
            if (error == 0) return true;
            if (error != EEXIST) fail(error);
            continue;
        }
        // An earlier run's file is kept first, unless it is this very file
        // (another program of hers that saved the same lesson): replacing
        // it with its own bytes loses nothing.
        if (standing.kind == Standing::Kind::earlier_run && locked_look.bytes != ready_bytes_)
            keep_earlier(standing.earlier_name, locked_look.bytes);
        if (const int error = file_.place(Existing::replace)) fail(error);
        return true;
    }
    // The name is another student's by now (a classmate saving at the same
    // moment), or a lock that can never be broken holds it: the file stays
    // ready for the next name the save tries.
    if (!locked_by.empty())
        refused_because_ = "THE NAME IS LOCKED BY " + locked_by;
    else if (standing.kind == Standing::Kind::her_other_lesson)
        refused_because_ = her_other_lesson_said;
    return false;
}

// The earlier run's file, byte for byte, beside the score files under
// `earlier_name` (or the first free name after it), before the name is
// given to the new file; the name itself stays taken all the while.  It is
// a new file of this student's, with the rights of a score file, so that
// in a class folder (sticky, the teacher's) no classmate can read, remove
// or rename it, and no folder anyone else made comes into it.
void FolderStore::keep_earlier(const std::string& earlier_name, const std::string& bytes) {
    int error = EEXIST;
    for (int n = 1; n <= most_kept_names && error == EEXIST; ++n) {
        const std::string kept = n == 1                ? earlier_name
                                 : n < most_kept_names ? numbered_name(earlier_name, n)
                                                       : unguessable_name(earlier_name);
        error = write_file_atomically(path_of(kept), bytes, Existing::keep, kept_file_mode);
    }
    if (error != 0) fail(error);
}

std::optional<std::string> folder_unwritable_reason(const std::string& directory) {
    std::error_code error;
    if (!std::filesystem::exists(directory, error)) return std::string("no such folder");
    if (!std::filesystem::is_directory(directory, error)) return std::string("not a folder");
    const std::string probe = directory + "/" + temporary_name("korvela-check", 0);
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::string(std::strerror(errno));
    ::close(fd);
    ::unlink(probe.c_str());
    return std::nullopt;
}

}  // namespace korvela
