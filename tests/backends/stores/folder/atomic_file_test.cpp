/*
 * Checks that a file is written whole or not at all, with real files in a new directory for each
 * test. One test goes through write_file_atomically and its two ways of treating an existing file;
 * the other drives AtomicFile step by step with a write call that fails. Results are errno values,
 * 0 for success, and counting the directory's entries shows whether a temporary file is there.
 */
#include "backends/stores/folder/atomic_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/harness.h"

namespace korvela {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override { folder = testing::fresh_directory(); }
    void TearDown() override { fs::remove_all(folder); }

    std::string path(const std::string& name) const { return (folder / name).string(); }
    std::string contents(const std::string& name) const {
        // Binary, so that "\r\n" is compared byte for byte.
        std::ifstream in(folder / name, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // Counts hidden names too, so a temporary file shows up whatever it is called.
    int entries() const { return static_cast<int>(std::distance(fs::directory_iterator(folder), {})); }

    fs::path folder;
};

TEST_F(AtomicFileTest, ReplaceTakesTheOldFilesPlaceAndKeepLeavesItAlone) {
    EXPECT_EQ(write_file_atomically(path("out.csv"), "new\r\n", Existing::keep), 0);
    EXPECT_EQ(contents("out.csv"), "new\r\n");

    EXPECT_EQ(write_file_atomically(path("out.csv"), "other", Existing::keep), EEXIST);
    EXPECT_EQ(contents("out.csv"), "new\r\n");

    EXPECT_EQ(write_file_atomically(path("out.csv"), "replaced", Existing::replace), 0);
    EXPECT_EQ(contents("out.csv"), "replaced");
    EXPECT_EQ(entries(), 1);  // no temporary file is left behind
}

ssize_t failing_write(int, const void*, size_t) {
    // errno has to be set as a real write would set it, since that is the value the caller hands
    // back.
    errno = EIO;
    return -1;
}

TEST_F(AtomicFileTest, AFailureLeavesTheOldFileAndNoTemporaryOne) {
    EXPECT_EQ(write_file_atomically(path("out.csv"), "old", Existing::replace), 0);

    FileCalls calls = system_file_calls();
    // Just write is replaced; the file is still created and removed by the real system calls.
    calls.write = failing_write;
    AtomicFile file(calls);
    ASSERT_EQ(file.begin(folder.string(), "out.csv"), 0);
    EXPECT_EQ(entries(), 2);  // the old file and the new one being written
    EXPECT_EQ(file.write("new"), EIO);
    // The failed write closes and removes the new file by itself, with no further call from the
    // user of the class.
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(contents("out.csv"), "old");
    EXPECT_EQ(entries(), 1);

    EXPECT_EQ(write_file_atomically(path("missing/out.csv"), "x", Existing::replace), ENOENT);
}

}  // namespace
}  // namespace korvela
