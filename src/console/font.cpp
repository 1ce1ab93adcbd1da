/*
 * Turns a font drawn as text into bitmaps while the program is being compiled, and looks glyphs up
 * by character code at run time. read_sheet checks the picture and packs each row of eight pixels
 * into one byte, and the result is kept in the constant table font. glyph_for indexes that table
 * directly for codes 32 to 126 and hands everything else to fallback_glyph. The order of the
 * glyphs in the sheet is therefore the order of the codes, and moving one changes which character
 * it draws.
 */
#include "console/font.h"

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace korvela {

namespace {

// The font drawn as a picture: bands of eight glyphs side by side, each glyph
// eight characters wide, 'X' a lit pixel.  Codes 32..126 in order, then the
// fallback.  Glyphs keep the right column and the bottom row blank so that
// neighbouring characters never touch; only descenders and '_' use the
// bottom row.
constexpr std::string_view sheet[] = {
    // space    !        "        #        $        %        &        '
    "........ ..XX.... XX..XX.. .XX.XX.. ...X.... XX...XX. .XXX.... ..XX....",
    "........ ..XX.... XX..XX.. .XX.XX.. .XXXXX.. XX..XX.. XX.XX... ..XX....",
    "........ ..XX.... XX..XX.. XXXXXXX. XX.X.... ...XX... .XXX.... .XX.....",
    "........ ..XX.... ........ .XX.XX.. .XXXXX.. ..XX.... .XXX.XX. ........",
    "........ ..XX.... ........ XXXXXXX. ...X.XX. .XX..... XX.XXX.. ........",
    "........ ........ ........ .XX.XX.. .XXXXX.. XX..XX.. XX..XX.. ........",
    "........ ..XX.... ........ .XX.XX.. ...X.... X...XX.. .XXX.XX. ........",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // (        )        *        +        ,        -        .        /
    "...XX... .XX..... ........ ........ ........ ........ ........ .....XX.",
    "..XX.... ..XX.... .XX.XX.. ..XX.... ........ ........ ........ ....XX..",
    ".XX..... ...XX... ..XXX... ..XX.... ........ ........ ........ ...XX...",
    ".XX..... ...XX... XXXXXXX. XXXXXX.. ........ XXXXXX.. ........ ..XX....",
    ".XX..... ...XX... ..XXX... ..XX.... ..XX.... ........ ........ .XX.....",
    "..XX.... ..XX.... .XX.XX.. ..XX.... ..XX.... ........ ..XX.... XX......",
    "...XX... .XX..... ........ ........ .XX..... ........ ..XX.... X.......",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 0        1        2        3        4        5        6        7
    ".XXXXX.. ..XX.... .XXXXX.. .XXXXX.. ....XX.. XXXXXXX. ..XXXX.. XXXXXXX.",
    "XX...XX. .XXX.... XX...XX. XX...XX. ...XXX.. XX...... .XX..... .....XX.",
    "XX..XXX. XXXX.... .....XX. .....XX. ..XXXX.. XXXXXX.. XX...... ....XX..",
    "XX.X.XX. ..XX.... ...XXX.. ...XXX.. .XX.XX.. .....XX. XXXXXX.. ...XX...",
    "XXX..XX. ..XX.... .XXX.... .....XX. XXXXXXX. .....XX. XX...XX. ..XX....",
    "XX...XX. ..XX.... XX...... XX...XX. ....XX.. XX...XX. XX...XX. ..XX....",
    ".XXXXX.. XXXXXX.. XXXXXXX. .XXXXX.. ....XX.. .XXXXX.. .XXXXX.. ..XX....",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 8        9        :        ;        <        =        >        ?
    ".XXXXX.. .XXXXX.. ........ ........ ....XX.. ........ .XX..... .XXXXX..",
    "XX...XX. XX...XX. ..XX.... ..XX.... ...XX... ........ ..XX.... XX...XX.",
    "XX...XX. XX...XX. ..XX.... ..XX.... ..XX.... XXXXXX.. ...XX... ....XX..",
    ".XXXXX.. .XXXXXX. ........ ........ .XX..... ........ ....XX.. ...XX...",
    "XX...XX. .....XX. ..XX.... ..XX.... ..XX.... XXXXXX.. ...XX... ...XX...",
    "XX...XX. ....XX.. ..XX.... ..XX.... ...XX... ........ ..XX.... ........",
    ".XXXXX.. .XXXX... ........ .XX..... ....XX.. ........ .XX..... ...XX...",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // @        A        B        C        D        E        F        G
    ".XXXXX.. ..XXX... XXXXX... .XXXXX.. XXXXX... XXXXXXX. XXXXXXX. .XXXXX..",
    "XX...XX. .XX.XX.. XX..XX.. XX...XX. XX..XX.. XX...... XX...... XX...XX.",
    "XX.XXXX. XX...XX. XX..XX.. XX...... XX...XX. XX...... XX...... XX......",
    "XX.XXXX. XX...XX. XXXXX... XX...... XX...XX. XXXXXX.. XXXXXX.. XX.XXXX.",
    "XX.XXX.. XXXXXXX. XX...XX. XX...... XX...XX. XX...... XX...... XX...XX.",
    "XX...... XX...XX. XX...XX. XX...XX. XX..XX.. XX...... XX...... XX...XX.",
    ".XXXXX.. XX...XX. XXXXXX.. .XXXXX.. XXXXX... XXXXXXX. XX...... .XXXXX..",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // H        I        J        K        L        M        N        O
    "XX...XX. XXXXXX.. ...XXXX. XX...XX. XX...... XX...XX. XX...XX. .XXXXX..",
    "XX...XX. ..XX.... ....XX.. XX..XX.. XX...... XXX.XXX. XXX..XX. XX...XX.",
    "XX...XX. ..XX.... ....XX.. XX.XX... XX...... XXXXXXX. XXXX.XX. XX...XX.",
    "XXXXXXX. ..XX.... ....XX.. XXXX.... XX...... XX.X.XX. XX.XXXX. XX...XX.",
    "XX...XX. ..XX.... XX..XX.. XX.XX... XX...... XX...XX. XX..XXX. XX...XX.",
    "XX...XX. ..XX.... XX..XX.. XX..XX.. XX...... XX...XX. XX...XX. XX...XX.",
    "XX...XX. XXXXXX.. .XXXX... XX...XX. XXXXXXX. XX...XX. XX...XX. .XXXXX..",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // P        Q        R        S        T        U        V        W
    "XXXXXX.. .XXXXX.. XXXXXX.. .XXXXX.. XXXXXX.. XX...XX. XX...XX. XX...XX.",
    "XX...XX. XX...XX. XX...XX. XX...XX. ..XX.... XX...XX. XX...XX. XX...XX.",
    "XX...XX. XX...XX. XX...XX. XX...... ..XX.... XX...XX. XX...XX. XX...XX.",
    "XXXXXX.. XX...XX. XXXXXX.. .XXXXX.. ..XX.... XX...XX. XX...XX. XX.X.XX.",
    "XX...... XX.X.XX. XX.XX... .....XX. ..XX.... XX...XX. .XX.XX.. XXXXXXX.",
    "XX...... XX..XX.. XX..XX.. XX...XX. ..XX.... XX...XX. ..XXX... XXX.XXX.",
    "XX...... .XXX.XX. XX...XX. .XXXXX.. ..XX.... .XXXXX.. ...X.... XX...XX.",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // X        Y        Z        [        \        ]        ^        _
    "XX...XX. XX..XX.. XXXXXXX. .XXXX... XX...... .XXXX... ...X.... ........",
    "XX...XX. XX..XX.. .....XX. .XX..... .XX..... ...XX... ..XXX... ........",
    ".XX.XX.. XX..XX.. ....XX.. .XX..... ..XX.... ...XX... .XX.XX.. ........",
    "..XXX... .XXXX... ...XX... .XX..... ...XX... ...XX... XX...XX. ........",
    ".XX.XX.. ..XX.... ..XX.... .XX..... ....XX.. ...XX... ........ ........",
    "XX...XX. ..XX.... .XX..... .XX..... .....XX. ...XX... ........ ........",
    "XX...XX. ..XX.... XXXXXXX. .XXXX... ......X. .XXXX... ........ ........",
    "........ ........ ........ ........ ........ ........ ........ XXXXXXX.",
    // `        a        b        c        d        e        f        g
    ".XX..... ........ XX...... ........ .....XX. ........ ..XXXX.. ........",
    "..XX.... ........ XX...... ........ .....XX. ........ .XX..... ........",
    "...XX... .XXXXX.. XXXXXX.. .XXXXX.. .XXXXXX. .XXXXX.. XXXXX... .XXXXXX.",
    "........ .....XX. XX...XX. XX...XX. XX...XX. XX...XX. .XX..... XX...XX.",
    "........ .XXXXXX. XX...XX. XX...... XX...XX. XXXXXXX. .XX..... XX...XX.",
    "........ XX...XX. XX...XX. XX...XX. XX...XX. XX...... .XX..... .XXXXXX.",
    "........ .XXXXXX. XXXXXX.. .XXXXX.. .XXXXXX. .XXXXX.. .XX..... .....XX.",
    "........ ........ ........ ........ ........ ........ ........ XXXXXX..",
    // h        i        j        k        l        m        n        o
    "XX...... ..XX.... ....XX.. XX...... .XXX.... ........ ........ ........",
    "XX...... ........ ........ XX...... ..XX.... ........ ........ ........",
    "XXXXXX.. .XXX.... ...XXX.. XX..XX.. ..XX.... XXXXXX.. XXXXXX.. .XXXXX..",
    "XX...XX. ..XX.... ....XX.. XX.XX... ..XX.... XX.X.XX. XX...XX. XX...XX.",
    "XX...XX. ..XX.... ....XX.. XXXX.... ..XX.... XX.X.XX. XX...XX. XX...XX.",
    "XX...XX. ..XX.... ....XX.. XX.XX... ..XX.... XX.X.XX. XX...XX. XX...XX.",
    "XX...XX. .XXXX... XX..XX.. XX..XX.. .XXXX... XX...XX. XX...XX. .XXXXX..",
    "........ ........ .XXXX... ........ ........ ........ ........ ........",
    // p        q        r        s        t        u        v        w
    "........ ........ ........ ........ ..XX.... ........ ........ ........",
    "........ ........ ........ ........ ..XX.... ........ ........ ........",
    "XXXXXX.. .XXXXXX. XX.XXX.. .XXXXXX. XXXXXX.. XX...XX. XX...XX. XX...XX.",
    "XX...XX. XX...XX. XXX..XX. XX...... ..XX.... XX...XX. XX...XX. XX.X.XX.",
    "XX...XX. XX...XX. XX...... .XXXXX.. ..XX.... XX...XX. .XX.XX.. XX.X.XX.",
    "XXXXXX.. .XXXXXX. XX...... .....XX. ..XX.... XX...XX. ..XXX... XXXXXXX.",
    "XX...... .....XX. XX...... XXXXXX.. ...XXX.. .XXXXXX. ...X.... .XX.XX..",
    "XX...... .....XX. ........ ........ ........ ........ ........ ........",
    // x        y        z        {        |        }        ~        fallback
    "........ ........ ........ ...XXX.. ..XX.... XXX..... ........ XXXXXXX.",
    "........ ........ ........ ..XX.... ..XX.... ..XX.... ........ X.X.X.X.",
    "XX...XX. XX...XX. XXXXXXX. ..XX.... ..XX.... ..XX.... .XXX.XX. XX.X.XX.",
    ".XX.XX.. XX...XX. ....XX.. XXX..... ........ ...XXX.. XX.XXX.. X.X.X.X.",
    "..XXX... XX...XX. ..XXX... ..XX.... ..XX.... ..XX.... ........ XX.X.XX.",
    ".XX.XX.. .XXXXXX. .XX..... ..XX.... ..XX.... ..XX.... ........ X.X.X.X.",
    "XX...XX. .....XX. XXXXXXX. ...XXX.. ..XX.... XXX..... ........ XXXXXXX.",
    "........ XXXXXX.. ........ ........ ........ ........ ........ ........",
};

// 95 glyphs for the codes 32 to 126, and one more for the fallback. It must stay a multiple of
// glyphs_per_band, since the sheet is read in full bands.
constexpr std::size_t glyph_count = 96;
constexpr std::size_t glyphs_per_band = 8;
// The fallback takes the last cell, index 95, right after '~' at 94, so no printable character
// shares it.
constexpr std::size_t fallback_index = glyph_count - 1;

// Reads the sheet at compile time; a malformed sheet stops the build.
consteval std::array<Glyph, glyph_count> read_sheet() {
    // The height of a glyph comes from the Glyph type itself, one array element for each pixel
    // row.
    constexpr std::size_t rows = std::tuple_size_v<Glyph>;
    constexpr std::size_t stride = 9;  // eight pixels and a blank
    // 96 glyphs in bands of 8 make 12 bands, and at 8 rows each the sheet must have 96 lines. A
    // dropped or doubled line is caught here, before it could shift every glyph after it.
    static_assert(std::size(sheet) == glyph_count / glyphs_per_band * rows);
    std::array<Glyph, glyph_count> glyphs{};
    for (std::size_t line = 0; line < std::size(sheet); ++line) {
        const std::string_view text = sheet[line];
        // Eight cells of 9 characters, less the blank that the last cell lacks, make 71. This
        // check comes first because the indexing below relies on the full width.
        if (text.size() != glyphs_per_band * stride - 1) throw std::logic_error("sheet line has the wrong width");
        for (std::size_t i = 0; i < glyphs_per_band; ++i) {
            // Glyph 0 has no blank before it, and its index would wrap below zero, hence the test
            // on i. For glyph 1 the blank is at position 8, for glyph 2 at 17.
            if (i > 0 && text[i * stride - 1] != ' ') throw std::logic_error("glyphs must be one blank apart");
            std::uint8_t bits = 0;
            for (std::size_t x = 0; x < 8; ++x) {
                const char pixel = text[i * stride + x];
                if (pixel != 'X' && pixel != '.') throw std::logic_error("a pixel is 'X' or '.'");
                // The leftmost pixel ends up in the highest bit, so code that draws a glyph must
                // test 128 first when going from left to right. The top row of 'A', "..XXX...",
                // becomes binary 00111000, which is 56. Eight shifts fill the byte exactly, so the
                // cast back from int loses nothing.
                bits = static_cast<std::uint8_t>(bits << 1 | (pixel == 'X' ? 1 : 0));
            }
            glyphs[line / rows * glyphs_per_band + i][line % rows] = bits;
        }
    }
    return glyphs;
}

// A compile-time constant needs no set-up at start, so the lookups work even while other static
// objects are being initialised.
constexpr std::array<Glyph, glyph_count> font = read_sheet();

}  // namespace

// The reference points into the constant table, so it stays valid for the whole run and the caller
// has nothing to free.
const Glyph& glyph_for(char32_t ch) {
    // This test has to come before the subtraction: char32_t is unsigned, so a code below the
    // space would wrap round to a huge index. Control characters, 127 and everything beyond ASCII,
    // such as U+00E9, end up with the fallback.
    if (ch < U' ' || ch > U'~') return fallback_glyph();
    return font[ch - U' '];
}

// Each call returns the same object, and glyph_for returns that object only for codes outside its
// range. Comparing the two addresses therefore tells whether a character has a glyph of its own.
const Glyph& fallback_glyph() { return font[fallback_index]; }

}  // namespace korvela
