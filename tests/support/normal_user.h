#pragma once

#include <unistd.h>

#include <cstdlib>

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

}  // namespace korvela::testing
