// Reading terminfo entries, and what the lesson takes from them: whether
// the terminal can be used at all, its short ways of writing, its glyphs.

#include "backends/terminal/terminfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "backends/terminal/glyph_set.h"
#include "backends/terminal/terminal_abilities.h"

namespace korvela {
namespace {

// Writes 16 bits with the low byte first. A value of -1 comes out as two 0xff bytes, which is how
// an absent string's offset is stored.
void put_short(std::string& bytes, int value) {
    bytes += static_cast<char>(value & 0xff);
    bytes += static_cast<char>((value >> 8) & 0xff);
}

// A compiled entry with the given strings (nothing: absent), in the 16-bit
// or the 32-bit number format, with an odd-length name so that the padding
// before the numbers counts.
std::string entry_bytes(const std::vector<std::optional<std::string>>& strings, bool wide) {
    const std::string names = "test|a test terminal";  // 20 bytes and its NUL: 21
    std::string table;
    std::vector<int> offsets;
    for (const auto& s : strings) {
        // An offset counts from the start of the string table, so it has to be taken before the
        // string is appended. An absent string adds nothing to the table.
        offsets.push_back(s ? static_cast<int>(table.size()) : -1);
        if (s) table += *s + '\0';
    }
    std::string bytes;
    // The header is six short numbers, 12 bytes in all: the format, then the sizes of the sections
    // in the order they follow. Changing a section below means changing its count here as well.
    put_short(bytes, wide ? 01036 : 0432);
    put_short(bytes, static_cast<int>(names.size() + 1));
    put_short(bytes, 2);  // booleans
    put_short(bytes, 3);  // numbers
    put_short(bytes, static_cast<int>(strings.size()));
    put_short(bytes, static_cast<int>(table.size()));
    bytes += names + '\0';
    bytes += std::string("\1\0", 2);
    bytes += '\0';  // to an even byte: 12 + 21 + 2 is odd
    // Three numbers take 6 bytes in the 16-bit format and 12 in the 32-bit one, which shifts what
    // comes after them. The string offsets stay 16 bits wide in both.
    bytes += std::string(3 * (wide ? 4 : 2), '\x50');
    for (const int offset : offsets) put_short(bytes, offset);
    return bytes + table;
}

std::vector<std::optional<std::string>> xterm_like() {
    // A string is known by its position in the terminfo order, so the indices must not move.
    // Entries left unset are absent, and 130 places are enough to reach index 121.
    std::vector<std::optional<std::string>> strings(130);
    strings[6] = "\x1b[K";
    strings[10] = "\x1b[%i%p1%d;%p2%dH";
    strings[37] = "\x1b[%p1%dX";
    strings[112] = "\x1b[%p1%dC";
    // Prints the character itself and then a count lowered by one, so 40 cells become one
    // character and a repeat of 39.
    strings[121] = "%p1%c\x1b[%p2%{1}%-%db";
    return strings;
}

TEST(Terminfo, ReadsStringsInBothNumberFormats) {
    for (const bool wide : {false, true}) {
        // Both formats must give the same strings; a reader that took the numbers for 2 bytes each
        // would look for the offsets too early in the wide one.
        const auto entry = TerminfoEntry::parse(entry_bytes(xterm_like(), wide));
        ASSERT_TRUE(entry) << wide;
        EXPECT_EQ(entry->string(TerminfoString::cursor_address), "\x1b[%i%p1%d;%p2%dH") << wide;
        EXPECT_EQ(entry->string(TerminfoString::repeat_char), "%p1%c\x1b[%p2%{1}%-%db") << wide;
        EXPECT_EQ(terminal_abilities("test", entry), (TerminalAbilities{true, true, true, true, true})) << wide;
    }
    auto strings = xterm_like();
    strings.resize(20);  // an entry that stops before rep and cuf
    strings[37].reset();
    const auto entry = TerminfoEntry::parse(entry_bytes(strings, false));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->string(TerminfoString::repeat_char), std::nullopt);
    EXPECT_EQ(terminal_abilities("test", entry), (TerminalAbilities{true, true, false, false, false}));
}

TEST(Terminfo, RefusesBytesThatAreNotAnEntry) {
    const std::string good = entry_bytes(xterm_like(), false);
    std::string bad_offset = good;
    // The sum walks over header, names, booleans, padding and numbers to the low byte of the
    // offset at index 10. That offset was 4, just past "\x1b[K" and its NUL, and becomes 127,
    // while the table has 59 bytes.
    bad_offset[12 + 21 + 2 + 1 + 6 + 2 * 10] = '\x7f';  // cup's offset beyond the table
    // In turn: no bytes, the format number alone, the table one byte short, a wrong first byte, an
    // offset out of range, and a header cut at 11 of its 12 bytes.
    const std::string cases[] = {"",         "\x1a\x01",        good.substr(0, good.size() - 1), "x" + good.substr(1),
                                 bad_offset, good.substr(0, 11)};
    for (const std::string& bytes : cases) EXPECT_FALSE(TerminfoEntry::parse(bytes)) << bytes.size();
}

TEST(Terminfo, LooksInTheUsualPlacesInOrderAndNowhereElse) {
    const auto places = terminfo_places("xterm", "/t", "/home/a", "/one::/two");
    // ASSERT, because the first six places are copied next and a shorter list would be read past
    // its end.
    ASSERT_GE(places.size(), 10u);
    const std::vector<std::string> first(places.begin(), places.begin() + 6);
    // Each directory is tried with two subdirectory names, the first letter of the terminal's name
    // and that letter's code in hex: x is 78.
    EXPECT_EQ(first, (std::vector<std::string>{"/t/x/xterm", "/t/78/xterm", "/home/a/.terminfo/x/xterm",
                                               "/home/a/.terminfo/78/xterm", "/one/x/xterm", "/one/78/xterm"}));
    EXPECT_NE(std::find(places.begin(), places.end(), "/usr/share/terminfo/x/xterm"), places.end());
    EXPECT_LT(std::find(places.begin(), places.end(), "/usr/share/terminfo/x/xterm"),
              std::find(places.begin(), places.end(), "/two/x/xterm"));  // the empty part stands for the system's
    // A name becomes part of a path, so an empty one, one with a slash or one that starts with a
    // dot yields no places at all.
    for (const char* name : {"", "../../etc/passwd", "a/b", ".hidden"}) {
        EXPECT_TRUE(terminfo_places(name, "/t", "/h", nullptr).empty()) << name;
    }
}

TEST(Terminfo, TakesFromTheSystemsEntriesWhatTheyList) {
    struct Case {
        const char* term;
        TerminalAbilities expected;
    };
    const Case cases[] = {
        {"xterm-256color", {true, true, true, true, true}},
        {"tmux-256color", {true, true, true, false, false}},  // tmux repeats only ASCII and says nothing of it
        {"linux", {true, true, true, true, false}},
        {"dumb", {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        const auto entry = load_terminfo(c.term);
        // Which entries are installed depends on the machine, so a missing one is reported and
        // passed over rather than failed.
        if (!entry) {
            std::printf("no terminfo entry for %s here: not checked\n", c.term);
            continue;
        }
        EXPECT_EQ(terminal_abilities(c.term, entry), c.expected) << c.term;
    }
}

TEST(Terminfo, WithoutAnEntryOnlyCursorAddressingIsTakenAndADumbTerminalIsRefused) {
    // An unknown or empty name gets the default abilities, but "dumb" is refused by its name
    // alone, with no entry to read.
    EXPECT_EQ(terminal_abilities("no-such-terminal", std::nullopt), TerminalAbilities{});
    EXPECT_EQ(terminal_abilities("", std::nullopt), TerminalAbilities{});
    EXPECT_FALSE(terminal_abilities("dumb", std::nullopt).addresses_cursor);
}

TEST(GlyphSet, IsChosenBySettingThenByTerminalAndLocale) {
    struct Case {
        const char* setting;
        const char* term;
        bool utf8;
        GlyphSet expected;
    };
    // A locale without UTF-8 leads to ascii even when the setting asks for lines. With UTF-8 a
    // known setting wins over the terminal's name, and an unknown one such as "bogus" counts as
    // not set.
    const Case cases[] = {
        {nullptr, "xterm-256color", true, GlyphSet::blocks}, {nullptr, "linux", true, GlyphSet::lines},
        {nullptr, "linux-16color", true, GlyphSet::lines},   {nullptr, "xterm-256color", false, GlyphSet::ascii},
        {nullptr, "linux", false, GlyphSet::ascii},          {"lines", "xterm-256color", true, GlyphSet::lines},
        {"blocks", "linux", true, GlyphSet::blocks},         {"ascii", "xterm-256color", true, GlyphSet::ascii},
        {"lines", "xterm", false, GlyphSet::ascii},  // no UTF-8 reaches the terminal intact
        {"bogus", "xterm", true, GlyphSet::blocks},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choose_glyph_set(c.setting, c.term, c.utf8), c.expected)
            << (c.setting ? c.setting : "-") << " " << c.term << " " << c.utf8;
    }
}

}  // namespace
}  // namespace korvela
