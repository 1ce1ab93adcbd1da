/*
 * Turns UTF-8 bytes into code points and back, and cuts texts by whole characters. Both readers
 * rest on one decoder and differ in what they do with bytes that are no character: the lenient one
 * yields a single byte and goes on, the strict one yields nothing. Counting and cutting walk from
 * the front with the lenient reader, so they agree on where each character starts, even in
 * malformed text.
 */
#include "console/utf8.h"

namespace korvela::utf8 {

Decoded decode(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return {Decoded::Kind::character, lead, 1};
    // C0 and C1 could only begin overlong two-byte forms, and F5 upwards only values past
    // U+10FFFF, so they get length 0 like a stray continuation byte.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0) return {Decoded::Kind::malformed, lead, 1};
    char32_t value = lead & (length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u);
    for (std::size_t i = 1; i < length; ++i) {
        // Reached only when the bytes so far fit, so E2 82 at the end of a text is incomplete with
        // length 2, while E2 41 is malformed with length 1.
        if (i >= bytes.size()) return {Decoded::Kind::incomplete, lead, i};
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if ((byte & 0xC0) != 0x80) return {Decoded::Kind::malformed, lead, i};
        value = (value << 6) | (byte & 0x3Fu);
    }
    // Two-byte forms need no test here, as lead C2 already starts at 0x80. E0 80 80 would give 0
    // and is refused.
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    const bool surrogate_or_beyond = value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF);
    if (overlong || surrogate_or_beyond) return {Decoded::Kind::malformed, lead, length};
    return {Decoded::Kind::character, value, length};
}

char32_t next(std::string_view text, std::size_t& pos) {
    const Decoded decoded = decode(text.substr(pos));
    if (decoded.kind != Decoded::Kind::character) {
        // One byte only, not decoded.length: E2 82 41 comes out as U+00E2, U+0082 and then "A".
        ++pos;
        return static_cast<unsigned char>(text[pos - 1]);
    }
    pos += decoded.length;
    return decoded.value;
}

std::optional<char32_t> next_strict(std::string_view text, std::size_t& pos) {
    const Decoded decoded = decode(text.substr(pos));
    if (decoded.kind != Decoded::Kind::character) return std::nullopt;
    pos += decoded.length;
    return decoded.value;
}

// Example: U+20AC takes the three-byte branch and becomes E2 82 AC.
void append(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out.push_back(static_cast<char>(ch));
    } else if (ch < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else if (ch < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
}

std::string encode(char32_t ch) {
    std::string out;
    append(out, ch);
    return out;
}

std::size_t length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) next(text, pos);
    return count;
}

std::string_view first_chars(std::string_view text, std::size_t n) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < n && pos < text.size(); ++i) next(text, pos);
    return text.substr(0, pos);
}

std::string_view last_chars(std::string_view text, std::size_t n) {
    const std::size_t total = length(text);
    std::size_t pos = 0;
    // Adding n rather than subtracting it from total keeps the unsigned arithmetic from wrapping
    // when n is larger. With total 5 and n 2, three characters are skipped.
    for (std::size_t skipped = 0; skipped + n < total; ++skipped) next(text, pos);
    return text.substr(pos);
}

std::string_view without_last_char(std::string_view text) {
    std::size_t pos = 0;
    std::size_t last_start = 0;
    while (pos < text.size()) {
        last_start = pos;
        next(text, pos);
    }
    return text.substr(0, last_start);
}

}  // namespace korvela::utf8
