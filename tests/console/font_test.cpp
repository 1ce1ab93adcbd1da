#include "console/font.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace korvela {
namespace {

// The 95 printable glyphs and the fallback, which must all tell apart.
std::vector<Glyph> whole_font() {
    std::vector<Glyph> glyphs;
    for (char32_t ch = 32; ch <= 126; ++ch) glyphs.push_back(glyph_for(ch));
    glyphs.push_back(fallback_glyph());
    return glyphs;
}

Glyph inverse(Glyph glyph) {
    for (auto& row : glyph) row = static_cast<std::uint8_t>(~row);
    return glyph;
}

std::string name(std::size_t index) {
    return index == 95 ? std::string("fallback") : std::string(1, static_cast<char>(32 + index));
}

// Text is read back from the pixels, and the cursor cell is drawn inverted,
// so no glyph may equal another or another's inverse.
TEST(Font, EveryGlyphDiffersFromEveryOtherAndItsInverse) {
    const auto glyphs = whole_font();
    for (std::size_t a = 0; a < glyphs.size(); ++a) {
        for (std::size_t b = 0; b < glyphs.size(); ++b) {
            if (a != b) {
                EXPECT_NE(glyphs[a], glyphs[b]) << "'" << name(a) << "' and '" << name(b) << "'";
            }
            EXPECT_NE(glyphs[a], inverse(glyphs[b])) << "'" << name(a) << "' is the inverse of '" << name(b) << "'";
        }
    }
}

TEST(Font, OnlySpaceIsBlank) {
    const auto glyphs = whole_font();
    EXPECT_EQ(glyphs[0], Glyph{});
    for (std::size_t i = 1; i < glyphs.size(); ++i) EXPECT_NE(glyphs[i], Glyph{}) << "'" << name(i) << "'";
}

TEST(Font, CodesOutsidePrintableAsciiShowTheFallback) {
    for (const char32_t ch : {char32_t{0}, char32_t{31}, char32_t{127}, char32_t{0xE9}, char32_t{0x1F600}}) {
        EXPECT_EQ(glyph_for(ch), fallback_glyph()) << "code " << static_cast<unsigned long>(ch);
    }
    EXPECT_NE(glyph_for(U' '), fallback_glyph());
    EXPECT_NE(glyph_for(U'~'), fallback_glyph());
}

// Neighbouring cells must not touch: the right column stays blank, and the
// bottom row too except for descenders and the underscore.  This also
// catches a font stored mirrored or upside down.
TEST(Font, GlyphsKeepTheRightColumnAndBottomRowBlank) {
    constexpr std::string_view may_use_bottom_row = "gjpqy_";
    const auto glyphs = whole_font();
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        for (std::size_t row = 0; row < 8; ++row) {
            EXPECT_EQ(glyphs[i][row] & 1, 0) << "'" << name(i) << "' row " << row;
        }
        const bool descends = i < 95 && may_use_bottom_row.find(static_cast<char>(32 + i)) != std::string_view::npos;
        if (!descends) {
            EXPECT_EQ(glyphs[i][7], 0) << "'" << name(i) << "'";
        }
    }
}

}  // namespace
}  // namespace korvela
