#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Where score files are kept: a folder on disk, the browser, a learning
// platform, or two of them at once.  A save hands a store the whole file in
// one call; until that call returns, a file of the same name that was there
// before stays exactly as it was, and after it the new file stands whole.

namespace korvela {

// How far the lesson has come, for a store that keeps a record of the
// learner beside the file (a learning platform's): told after every text
// done and after every save.
struct LessonProgress {
    std::string score_file;  // the file's bytes as a save writes them at this moment
    std::string login_name;  // of the student signed in (empty: nobody)
    std::string section_code;
    int text = 0;  // the text just done; 0 after a save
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

// Thrown by a store that sends each file to two stores, when the first took
// it and the second did not: the file stands whole in the first, and the
// second's failure is told as a failed save's is, never dropped.
struct SecondStoreFailed {
    int error_number;
    std::string location;  // where the second store would have kept it
};

// What a file that stands under a name is to the save that wants the name,
// judged from its first line (nothing: the name is free).
struct Standing {
    enum class Kind {
        free,           // nothing there
        same_run,       // the file this run saved there (the store knows it): replaced
        earlier_run,    // this student's, from an earlier run: kept, then replaced
        someone_elses,  // another student's, or no score file: never replaced
        // This student's, saved in this very second by another program of
        // hers (two windows, or two students of one login): never replaced,
        // so that each screen's file holds its own lesson.
        her_other_lesson,
    };
    Kind kind;
    std::string earlier_name;  // earlier_run: the name it is kept under (earlier_file_name)
};
// Whether a save leaves the name to what stands there.
inline bool leaves_the_name(const Standing& standing) {
    return standing.kind == Standing::Kind::someone_elses || standing.kind == Standing::Kind::her_other_lesson;
}

// Judges what stands under `name` (a name as the store keeps it) from its
// first line.  A store asks only about what is not the file this run put
// there itself, and tells the judge an empty line for what cannot be the
// student's own (on a disk: another user's file, a link, an empty file).
using NameJudge = std::function<Standing(std::string_view name, const std::optional<std::string>& first_line)>;

class RecordStore {
public:
    virtual ~RecordStore() = default;

    // Keeps `bytes`, a whole score file, under `name` (not empty, no "/"),
    // taking the name only as `judge` allows: a store that many programs
    // share takes a free name so that no two of them can both take it,
    // replaces the file this run saved under the name, and a student's own
    // file only while it is still hers (an earlier run's file kept first,
    // under the judge's name for it), and returns false when the name is
    // someone else's.  Throws ScoreFileError (or
    // SecondStoreFailed); the old file is then untouched.
    virtual bool save(std::string_view name, std::string_view bytes, const NameJudge& judge) = 0;

    // After a save that returned false: why, for the teacher's menu, when it
    // is not that the name is another student's ("THE NAME IS LOCKED BY A
    // FOLDER", in the lesson's capitals); empty when it is.
    virtual std::string refused_because() const { return {}; }

    // Where the file of this name is, for a person: a full path.
    virtual std::string location(std::string_view name) const = 0;

    // A new run begins: no file is this run's any more (the next student's
    // save, even the same student's, keeps what the last one saved).
    virtual void new_run() {}

    // Most stores keep files only and ignore this.  Throws ScoreFileError.
    virtual void progress(const LessonProgress& /*progress*/) {}
    // A run begins (the title screen): progress from here on is the next
    // student's.
    virtual void run_started() {}
    // Whether everything goes to one learner's record: then a run is one
    // learner's, and the next student starts under their own name.
    virtual bool one_learner() const { return false; }
};

}  // namespace korvela
