// The notice a terminal too small for the grid shows, and the charset guess.

#include "backends/terminal/size_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/terminal/terminal_charset.h"

namespace korvela {
namespace {

// The text lines of the notice, each placed with its own cursor move.
std::vector<std::string> notice_lines(const std::string& bytes, std::string& prefix) {
    std::vector<std::string> lines;
    // Everything before the first cursor move is the prefix. With no such move, pos is npos, the
    // prefix is the whole string and no lines come back.
    std::size_t pos = bytes.find("\x1b[1;1H");
    prefix = bytes.substr(0, pos);
    for (int row = 1; pos != std::string::npos; ++row) {
        // The expected row is counted here rather than read from the bytes, so a skipped or
        // repeated row fails the comparison.
        const std::string move = "\x1b[" + std::to_string(row) + ";1H";
        EXPECT_EQ(bytes.compare(pos, move.size(), move), 0);
        const std::size_t start = pos + move.size();
        // Any escape sequence ends a line and must then be the next row's move, so one inside the
        // text or after the last line fails too.
        pos = bytes.find("\x1b[", start);
        lines.push_back(bytes.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
    }
    return lines;
}

TEST(SizeNotice, TheGridFitsFrom80By25Up) {
    EXPECT_TRUE(grid_fits(80, 25));
    EXPECT_TRUE(grid_fits(200, 60));
    EXPECT_FALSE(grid_fits(79, 25));
    EXPECT_FALSE(grid_fits(80, 24));
}

TEST(SizeNotice, ClearsAndSaysWhatSizeIsNeededWrappedAtWordsToTheWidth) {
    std::string prefix;
    const std::vector<std::string> lines = notice_lines(size_notice(70, 20), prefix);
    EXPECT_EQ(prefix, "\x1b[0m\x1b[2J");
    std::string joined;
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 70u) << line;
        // Wrapping drops the space at the break. Putting one back restores the sentence, while a
        // split word or a stray trailing space would show.
        joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined,
              "korvela needs a terminal of at least 80 columns by 25 rows; this one has 70 by 20. Make it larger to "
              "go on. F10 stops the lesson and saves the scores; Ctrl+C saves them and quits.");
    // The text has 179 characters and two lines of 70 hold at most 141 with the joining space, so
    // three is the fewest possible.
    EXPECT_EQ(lines.size(), 3u);
}

TEST(SizeNotice, ANarrowLowTerminalGetsAsManyLinesAsFit) {
    std::string prefix;
    const std::vector<std::string> lines = notice_lines(size_notice(20, 3), prefix);
    ASSERT_EQ(lines.size(), 3u);
    // These are 15 characters; " terminal" would make 24, over the width of 20.
    EXPECT_EQ(lines[0], "korvela needs a");
    for (const std::string& line : lines) EXPECT_LE(line.size(), 20u) << line;
}

TEST(TerminalCharset, TheFirstLocaleVariableSetDecides) {
    EXPECT_FALSE(locale_takes_utf8(nullptr, nullptr, nullptr));  // none set: the C locale
    EXPECT_FALSE(locale_takes_utf8("", "", ""));
    EXPECT_FALSE(locale_takes_utf8(nullptr, nullptr, "POSIX"));
    EXPECT_TRUE(locale_takes_utf8(nullptr, nullptr, "C.UTF-8"));
    EXPECT_TRUE(locale_takes_utf8(nullptr, nullptr, "en_GB.utf8"));
    EXPECT_TRUE(locale_takes_utf8("", "", "de_DE.UTF-8"));
    EXPECT_FALSE(locale_takes_utf8(nullptr, nullptr, "C"));
    // The first argument decides although the last names UTF-8; null arguments are passed over, as
    // in the cases above.
    EXPECT_FALSE(locale_takes_utf8("POSIX", nullptr, "en_US.UTF-8"));
    EXPECT_FALSE(locale_takes_utf8(nullptr, "en_US.ISO-8859-1", "en_US.UTF-8"));
    EXPECT_TRUE(locale_takes_utf8("en_US.UTF-8", "C", nullptr));
}

}  // namespace
}  // namespace korvela
