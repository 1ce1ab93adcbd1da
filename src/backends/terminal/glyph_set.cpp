/*
 * Picks the character set by a fixed order of tests: an ascii setting or missing UTF-8 decides
 * first, and an unknown setting falls through to the terminal's name.
 */
#include "backends/terminal/glyph_set.h"

namespace korvela {

GlyphSet choose_glyph_set(const char* setting, std::string_view term, bool utf8) {
    const std::string_view chosen = setting ? setting : "";
    if (chosen == "ascii") return GlyphSet::ascii;
    if (!utf8) return GlyphSet::ascii;  // nothing else reaches such a terminal intact
    if (chosen == "lines") return GlyphSet::lines;
    if (chosen == "blocks") return GlyphSet::blocks;
    if (term == "linux" || term.starts_with("linux-")) return GlyphSet::lines;
    return GlyphSet::blocks;
}

}  // namespace korvela
