#include "console/utf8.h"

namespace korvela::utf8 {

char32_t next(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    std::size_t extra = 0;
    char32_t value = lead;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        value = lead & 0x07;
    }
    if (extra > 0 && pos + extra < text.size()) {
        bool ok = true;
        for (std::size_t i = 1; i <= extra; ++i) {
            if ((byte(pos + i) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            value = (value << 6) | (byte(pos + i) & 0x3F);
        }
        const bool overlong = (extra == 2 && value < 0x800) || (extra == 3 && value < 0x10000);
        const bool surrogate_or_beyond = value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF);
        if (ok && !overlong && !surrogate_or_beyond) {
            pos += extra + 1;
            return value;
        }
    }
    ++pos;
    return lead;
}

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
