// Reading the texts file from disk: what cannot be read is reported against
// the file as a whole (line 0), like the faults inside it.

#include "texts/texts_file.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "texts/texts_limits.h"

namespace korvela {
namespace {

class TextsFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvela-texts-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = (directory_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path directory_;
};

TEST_F(TextsFile, ReadsAGoodFile) {
    std::string file = "MY TEXT\n";
    for (int i = 1; i <= 10; ++i) file += "line " + std::to_string(i) + "\n";
    const TextsReading reading = read_texts_file(write("good.txt", file));
    EXPECT_TRUE(reading.problems.empty());
    ASSERT_EQ(reading.texts.size(), 1u);
    EXPECT_EQ(reading.texts[0].title, "MY TEXT");
}

TEST_F(TextsFile, WhatCannotBeReadIsLine0) {
    const std::string missing = (directory_ / "missing.txt").string();
    EXPECT_EQ(read_texts_file(missing).problems,
              std::vector<std::string>{missing + ": cannot be read: No such file or directory"});
    EXPECT_EQ(read_texts_file(directory_.string()).problems,
              std::vector<std::string>{directory_.string() + ": cannot be read: Is a directory"});

    // Just at the limit the file is read (and holds nothing but a comment);
    // a byte more and it is not.
    const std::string at_limit = write("at.txt", "#" + std::string(texts_file_limit - 2, 'x') + "\n");
    EXPECT_EQ(read_texts_file(at_limit).problems,
              std::vector<std::string>{at_limit +
                                       ": holds no text: a text is a title and then its ten lines, in their order"});
    const std::string too_large = write("large.txt", "#" + std::string(texts_file_limit - 1, 'x') + "\n");
    EXPECT_EQ(read_texts_file(too_large).problems,
              std::vector<std::string>{too_large + ": larger than 1024 KB: not a texts file of seven short texts"});
}

// What is not a regular file is refused at once, without reading it: a FIFO
// would wait for a writer for ever, a device may never end.
TEST_F(TextsFile, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
    const std::string fifo = (directory_ / "texts.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string refusal = ": not a regular file (a pipe, a device or a socket): not a texts file";
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        // In a child, so that a read that waits for ever fails the test
        // instead of hanging it.
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(report[0]);
            const auto problems = read_texts_file(path).problems;
            const std::string line = problems.size() == 1 ? problems[0] : "";
            (void)!::write(report[1], line.data(), line.size());
            _exit(0);
        }
        close(report[1]);
        pollfd wait_for{report[0], POLLIN, 0};
        const bool answered = poll(&wait_for, 1, 20000) == 1;
        std::string got;
        char buffer[512];
        for (ssize_t n; answered && (n = read(report[0], buffer, sizeof buffer)) > 0;) got.append(buffer, n);
        close(report[0]);
        if (!answered) kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        EXPECT_TRUE(answered) << "reading " << path << " waited";
        EXPECT_EQ(got, path + refusal);
    }
}

}  // namespace
}  // namespace korvela
