// What killed saves leave in a score folder: this machine's temporary files
// and locks whose process is gone are removed when a folder storage is
// made; a live program's, another machine's and everything else stay.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "backends/stores/folder/folder_store.h"
#include "backends/stores/folder/name_lock.h"

#include "support/harness.h"

namespace korvela {
namespace {

namespace fs = std::filesystem;

// A process id that was alive a moment ago and is not now.
long dead_pid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

TEST(Leftovers, OnlyThisMachinesFilesOfDeadProcessesAreRemoved) {
    const fs::path folder = testing::fresh_directory();
    const std::string host = this_host();
    const std::string dead = std::to_string(dead_pid());
    const std::string live = std::to_string(getpid());
    const auto put = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    };
    struct Case {
        std::string name;
        std::string bytes;
        bool stays;
    };
    const Case cases[] = {
        {".!BANNA.QX1." + host + "." + dead + "-5-0.tmp", "half a file", false},
        {".!B.QX1." + host + "." + dead + "-7-3.tmp", "", false},
        {".!BANNA.QX1." + host + "." + live + "-5-0.tmp", "being written", true},
        {".!BANNA.QX1.another-machine." + dead + "-5-0.tmp", "another machine's", true},
        {".!BANNA.QX1.lock", "korvela " + host + " " + dead + "\n", false},
        {".!BANNB.QX1.lock", "korvela " + host + " " + live + "\n", true},
        {".!BANNC.QX1.lock", "korvela another-machine " + dead + "\n", true},
        {"!BANNA.QX1", "a score file", true},
        {".hidden." + host + "." + dead + ".txt", "not ours", true},
    };
    for (const Case& c : cases) put(c.name, c.bytes);
    { FolderStore storage(folder.string()); }
    std::set<std::string> wanted;
    for (const Case& c : cases) {
        if (c.stays) wanted.insert(c.name);
    }
    EXPECT_EQ(names_in(folder), wanted);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace korvela
