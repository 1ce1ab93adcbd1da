#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace korvela::testing {

// While it lives, the test has a normal user's rights, so that file
// permissions count: as root the effective user becomes nobody (root stays
// the saved user, to come back to); as anyone else nothing changes.
class AsNormalUser {
public:
    AsNormalUser() : changed_(::geteuid() == 0 && ::setresuid(static_cast<uid_t>(-1), 65534, 0) == 0) {}
    ~AsNormalUser() {
        // Later tests in this process would run as nobody.
        if (changed_ && ::setresuid(static_cast<uid_t>(-1), 0, 0) != 0) std::abort();
    }
    AsNormalUser(const AsNormalUser&) = delete;
    AsNormalUser& operator=(const AsNormalUser&) = delete;

    // False when root could not become nobody.
    bool ok() const { return changed_ || ::geteuid() != 0; }

private:
    bool changed_;
};

// What `look` gives when it runs in a child process that is nobody (user
// and group 65534), as a classmate's program meets the files: for root,
// who reads every file and may plant others' files.  Nothing when the
// child could not become nobody or say what it found.
inline std::optional<std::string> as_nobody(const std::function<std::string()>& look) {
    int ends[2];
    if (::pipe(ends) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const std::string text = look();
        ::_exit(::write(ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 3);
    }
    ::close(ends[1]);
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(got));
    ::close(ends[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return said;
}

}  // namespace korvela::testing
