/*
 * Copies text one decoded character at a time, replacing control characters, line feeds and tabs
 * included, and undecodable bytes with visible hex.
 */
#include "console/safe_text.h"

#include <cstdio>

#include "console/utf8.h"

namespace korvela {

std::string shown_safely(std::string_view text) {
    std::string out;
    const auto escape = [&](std::string_view bytes) {
        for (const char byte : bytes) {
            char hex[8];
            // Without the cast a negative char would widen to eight hex digits. U+009B, stored as
            // C2 9B, comes out as \xC2\x9B.
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(byte));
            out += hex;
        }
    };
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const auto ch = utf8::next_strict(text, pos);
        if (!ch) {
            escape(text.substr(pos, 1));
            ++pos;
            continue;
        }
        const std::string_view bytes = text.substr(start, pos - start);
        if (*ch < 0x20 || *ch == 0x7f || (*ch >= 0x80 && *ch < 0xa0) || *ch == 0xfeff) {
            escape(bytes);
        } else {
            out += bytes;
        }
    }
    return out;
}

}  // namespace korvela
