/*
 * Keeps the waiting statements as files whose names carry both their order and their id, so no
 * index is needed. add() writes a file, waiting() lists the names in order, and a listed name is
 * then given to read(), id_of(), and remove() or set_aside(). The one changing member, last_, is
 * touched by add() alone.
 */
#include "backends/stores/lrs/statement_queue.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "backends/stores/folder/atomic_file.h"

namespace korvela {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view extension = ".json";
constexpr std::size_t uuid_length = 36;

// Each missing folder of `path` made for its owner alone.
int make_folders(const fs::path& path) {
    fs::path made;
    for (const fs::path& part : path) {
        made /= part;
        // EEXIST also comes back when a plain file has that name, which is why the whole path is
        // looked at again after the loop.
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return errno;
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

// The length test keeps the subtraction in id_of() from going below zero; the refused folder's
// name does not pass either.
bool is_statement_file(const std::string& name) {
    return name.size() > uuid_length + extension.size() && name.front() != '.' && name.ends_with(extension);
}

}  // namespace

std::string statement_queue_folder(std::string_view home, std::string_view state_home) {
    fs::path base;
    if (state_home.starts_with("/"))
        base = fs::path(state_home);
    else if (!home.empty())
        base = fs::path(home) / ".local" / "state";
    else
        return {};
    return (base / "korvela" / "statements").string();
}

StatementQueue::StatementQueue(std::string folder, int& error) : folder_(std::move(folder)) {
    error = make_folders(folder_);
    if (error == 0) remove_leftovers(folder_);
}

int StatementQueue::add(const Statement& statement) {
    // The time in nanoseconds, and never the same twice in one program:
    // names in the order the statements were made.
    const auto now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // If the clock was set back, the number still goes up: with last_ 1000 and a time of 990 the
    // next is 1001.
    last_ = std::max(last_ + 1, static_cast<unsigned long long>(now));
    char stamp[32];
    // Padded to 20 digits, the most an unsigned 64-bit number has, so sorting the names as text
    // sorts them by time.
    std::snprintf(stamp, sizeof stamp, "%020llu-", last_);
    const std::string name = stamp + statement.id + std::string(extension);
    return write_file_atomically(folder_ + "/" + name, statement.json, Existing::keep);
}

std::vector<std::string> StatementQueue::waiting() const {
    std::vector<std::string> files;
    std::error_code failed;
    for (const auto& entry : fs::directory_iterator(folder_, failed)) {
        const std::string name = entry.path().filename().string();
        if (is_statement_file(name)) files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<std::string> StatementQueue::read(const std::string& file) const {
    std::ifstream in(folder_ + "/" + file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Counted from the end: in a name of 62 characters (20 digits, a hyphen, 36 of id, 5 of extension)
// the id starts at 21. Give it only names from waiting().
std::string StatementQueue::id_of(const std::string& file) {
    return file.substr(file.size() - extension.size() - uuid_length, uuid_length);
}

void StatementQueue::remove(const std::string& file) const { ::unlink((folder_ + "/" + file).c_str()); }

void StatementQueue::set_aside(const std::string& file, std::string_view answer) const {
    const std::string refused = folder_ + "/refused";
    if (make_folders(refused) != 0) return;  // it stays in the queue, tried again
    // The answer is written before the move, so a program killed in between leaves the statement
    // in the queue.
    write_file_atomically(refused + "/" + file + ".answer.txt", answer, Existing::replace);
    ::rename((folder_ + "/" + file).c_str(), (refused + "/" + file).c_str());
}

}  // namespace korvela
