#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Where score files are kept: a folder on disk, or whatever a platform
// offers instead.  The console writes a file through it from begin to
// commit.  Until commit succeeds, a file of the same name that was there
// before stays exactly as it was; after it, the new file stands whole.

namespace korvela {

// How far the lesson has come, for a storage that keeps a record of the
// learner beside the file (a learning platform's): told after every text
// done and after every save.
struct LessonProgress {
    std::string score_file;  // the file's bytes as a save writes them at this moment
    int text = 0;            // the text just done; 0 after a save
    std::string title;
    int turns = 0;
    int fewest_turns = 0;
    int score = 0;           // for a gradebook: 0 to 100, higher is better
    bool completed = false;  // the lesson has stopped, or ten texts are done
};

// A failure, already turned into the console's error number.
struct ScoreFileError {
    int error_number;
};

// Thrown by commit when the name turned out to be another student's by the
// time the file was to take it (a classmate saving at the same moment), or
// its lock stands in the way: the new file is abandoned and the save tries
// the next name.
struct ScoreFileNameTaken {
    std::string locked_by;  // empty: a classmate's file; else what holds the name's lock, for the screen
};

// What a file that stands under a name is to the save that wants the name,
// judged from its first line (nothing: the name is free).
struct Standing {
    enum class Kind {
        free,           // nothing there
        same_run,       // this student's, from this run: replaced
        earlier_run,    // this student's, from an earlier run: kept, then replaced
        someone_elses,  // another student's, or no score file: never replaced
    };
    Kind kind;
    std::string earlier_name;  // earlier_run: the name it is kept under in earlier/
};
using NameJudge = std::function<Standing(const std::optional<std::string>& first_line)>;

class ScoreStorage {
public:
    virtual ~ScoreStorage() = default;

    // Starts a new file of this name.  The name holds no "/".  Throws
    // ScoreFileError, as do write and commit.
    virtual void begin(std::string_view name) = 0;
    // Every write is handed on before it returns: no buffer of our own.
    virtual void write(std::string_view bytes) = 0;
    // The file is complete: it takes the place of the old one at once.
    // After judge_names_by, only as the judge allows: a storage that many
    // programs share takes the name so that no two of them can both take
    // it, replaces a student's own file only while it is still hers (an
    // earlier run's file kept first) and throws ScoreFileNameTaken when the
    // name is someone else's.
    virtual void commit() = 0;
    // How later commits judge what stands under the name; a storage that
    // nobody shares may ignore it.
    virtual void judge_names_by(NameJudge judge) { static_cast<void>(judge); }
    // Nothing of the new file stays; the old one is untouched.
    virtual void abandon() noexcept = 0;
    virtual bool is_open() const = 0;

    // The first line of what stands under this name, without its line end:
    // nothing when the name is free, an empty line when something is there
    // that cannot be read as a file.  It never changes what is there.
    virtual std::optional<std::string> first_line(std::string_view name) = 0;

    // Where the file of this name is, for a person: a full path.
    virtual std::string location(std::string_view name) const = 0;

    // Most storages keep files only and ignore this.  Throws ScoreFileError.
    virtual void progress(const LessonProgress& /*progress*/) {}
    // Whether everything goes to one learner's record: then a run is one
    // learner's, and the next student starts under their own name.
    virtual bool one_learner() const { return false; }
};

}  // namespace korvela
