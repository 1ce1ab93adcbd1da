/*
 * Builds a PNG entirely in memory, from the inside out: pixel rows become raw scanlines, these are
 * wrapped in a zlib stream, and that stream goes into a single data chunk between the header and
 * end chunks. Each layer is finished before the next one wraps it, because lengths and checksums
 * are computed over complete bytes.
 */
#include "png_file.h"

#include <algorithm>
#include <array>

namespace {

// Most significant byte first, the order PNG and zlib's checksum use: 258 is appended as 0, 0, 1,
// 2.
void put32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char ch : bytes) {
        crc ^= static_cast<std::uint8_t>(ch);
        // The bracket is all ones when the low bit is set and zero otherwise, so the polynomial is
        // mixed in without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

void put_chunk(std::string& out, const char* type, const std::string& data) {
    // The length counts the data alone, while the checksum also covers the type.
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = type + data;
    out += typed;
    put32(out, crc32(typed));
}

// A zlib stream of stored blocks.
std::string zlib_stored(const std::string& raw) {
    std::string out = "\x78\x01";
    std::size_t at = 0;
    // Tested at the end so that empty input still yields one block, marked last.
    do {
        const std::size_t length = std::min<std::size_t>(raw.size() - at, 65535);
        const bool last = at + length == raw.size();
        out += static_cast<char>(last ? 1 : 0);
        out += static_cast<char>(length & 0xFF);
        out += static_cast<char>(length >> 8);
        out += static_cast<char>(~length & 0xFF);
        out += static_cast<char>((~length >> 8) & 0xFF);
        out.append(raw, at, length);
        at += length;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0;
    for (const char ch : raw) {
        a = (a + static_cast<std::uint8_t>(ch)) % 65521;
        b = (b + a) % 65521;
    }
    put32(out, (b << 16) | a);
    return out;
}

}  // namespace

std::string png_file(int width, int height, const std::vector<std::uint8_t>& grey) {
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x00\x00\x00\x00", 5);  // 8 bits, grey, no interlace
    put_chunk(out, "IHDR", header);
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // no filter
        // grey must hold at least width * height bytes; nothing here checks it.
        const auto row = grey.begin() + static_cast<std::ptrdiff_t>(y) * width;
        raw.append(row, row + width);
    }
    put_chunk(out, "IDAT", zlib_stored(raw));
    put_chunk(out, "IEND", "");
    return out;
}
