#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/stores/lrs/statements.h"

// The statements that wait to be sent: one file a statement, in a folder of
// the user's own, each written whole or not at all (as a score file is) and
// named so that the oldest comes first.  A file leaves the folder only once
// the record store has the statement; what is there when the program ends
// waits for its next start.  Two programs of one user (a shared account on
// two machines) may both send a file: the store keeps a statement once by
// its id.

namespace korvela {

// XDG_STATE_HOME/korvela/statements (`state_home`; empty or relative:
// HOME/.local/state).  Empty when neither is known.
std::string statement_queue_folder(std::string_view home, std::string_view state_home);

class StatementQueue {
public:
    // The folder is made (for its owner alone) when it is not there; what a
    // killed program of this machine left half-written is removed.  `error`
    // is 0, or the errno of the failure to make it.
    StatementQueue(std::string folder, int& error);

    // 0, or the errno of the failure; nothing is left of a statement that
    // failed.
    int add(const Statement& statement);

    // The files that wait, oldest first.
    std::vector<std::string> waiting() const;
    // A file's statement; nothing when it has gone (another program sent it).
    std::optional<std::string> read(const std::string& file) const;
    // The statement's id, from its file's name.
    static std::string id_of(const std::string& file);
    void remove(const std::string& file) const;
    // A statement the store refused as it is (not one it could not take
    // yet) goes to refused/ with the store's answer beside it, where it
    // neither holds up the others nor is lost.
    void set_aside(const std::string& file, std::string_view answer) const;

    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    unsigned long long last_ = 0;  // of this program's file names
};

}  // namespace korvela
