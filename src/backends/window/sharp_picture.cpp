/*
 * Keeps a scaled copy of the screen and turns it into device pixels on request. resize() computes
 * the taps of both axes, take_rows() scales changed screen rows sideways into levels_, and paint()
 * blends those levels downwards into the caller's buffer. The calls belong in that order, with the
 * run that take_rows() returns telling which device rows to paint. After a resize the levels are
 * all 0, so the whole screen has to be taken again.
 */
#include "backends/window/sharp_picture.h"

#include <algorithm>
#include <cstring>

namespace korvela {

// With source 200 and shown 300, device pixel 1 starts at 200 and screen pixel 0 ends at 300, so
// 100 of its 200 units lie in pixel 0: the share is (100 * 255 + 100) / 200 = 128, and pixel 1
// gets the other 127.
std::vector<Tap> taps_for(int source, int shown) {
    std::vector<Tap> taps(static_cast<std::size_t>(std::max(shown, 0)));
    const long long n_out = std::max(shown, source);
    for (int i = 0; i < shown; ++i) {
        // Device pixel i covers [i*source, (i+1)*source) in units of
        // 1/shown screen pixel.
        const long long from = static_cast<long long>(i) * source;
        const int first = static_cast<int>(from / n_out);
        const int last = std::min(static_cast<int>((from + source - 1) / n_out), source - 1);
        if (first == last) {
            taps[static_cast<std::size_t>(i)] = {first, first, 255};
        } else {
            const long long covered = (first + 1) * n_out - from;
            taps[static_cast<std::size_t>(i)] = {first, last, static_cast<int>((covered * 255 + source / 2) / source)};
        }
    }
    return taps;
}

void SharpPicture::resize(int width, int height) {
    width_ = width;
    height_ = height;
    across_ = taps_for(screen_width, width);
    down_ = taps_for(screen_height, height);
    levels_.assign(static_cast<std::size_t>(width) * screen_height, 0);
    first_.clear();
    second_.clear();
    first_share_.clear();
    second_share_.clear();
    for (const Tap& tap : across_) {
        first_.push_back(static_cast<std::uint16_t>(tap.first));
        second_.push_back(static_cast<std::uint16_t>(tap.second));
        first_share_.push_back(static_cast<std::uint8_t>(tap.share));
        // The two shares of a column add up to 255, so the sum in take_rows() fits a byte even
        // when both pixels are lit.
        second_share_.push_back(static_cast<std::uint8_t>(tap.second == tap.first ? 0 : 255 - tap.share));
    }
}

RowRun SharpPicture::take_rows(const UploadedRows& screen, const RowRun& run) {
    for (int y = run.first; y < run.first + run.count; ++y) {
        const std::uint8_t* pixels = screen.row(y);
        std::uint8_t* out = &levels_[static_cast<std::size_t>(y) * width_];
        // Blank rows and ruled lines come in runs.
        if (y > run.first && std::memcmp(pixels, screen.row(y - 1), screen_width) == 0) {
            // The row above was scaled in this same call, which is why the first row of the run is
            // not compared.
            std::memcpy(out, out - width_, static_cast<std::size_t>(width_));
            continue;
        }
        for (int x = 0; x < width_; ++x) {
            // Negating the comparison gives a mask of all ones or of 0, which keeps the share or
            // drops it.
            const std::size_t at = static_cast<std::size_t>(x);
            // Without branches: a lesson's pixels are lit or not at random.
            out[x] = static_cast<std::uint8_t>((first_share_[at] & -static_cast<int>(pixels[first_[at]] != 0)) +
                                               (second_share_[at] & -static_cast<int>(pixels[second_[at]] != 0)));
        }
    }
    // The device rows that show any of the screen rows: the taps run in
    // order, so they are one run.
    const int last = run.first + run.count - 1;
    int begin = 0;
    while (begin < height_ && down_[static_cast<std::size_t>(begin)].second < run.first) ++begin;
    int end = begin;
    while (end < height_ && down_[static_cast<std::size_t>(end)].first <= last) ++end;
    return {begin, end - begin};
}

void SharpPicture::paint(const RowRun& run, std::uint32_t* out) const {
    constexpr std::uint32_t opaque = 0xFF000000;
    for (int y = run.first; y < run.first + run.count; ++y, out += width_) {
        const Tap& tap = down_[static_cast<std::size_t>(y)];
        // Most device rows repeat the one above: a whole-number share of
        // the same screen row.
        if (y > run.first && tap == down_[static_cast<std::size_t>(y) - 1]) {
            // Copies from the caller's buffer, where the row above exists only from the second row
            // of the run on.
            std::memcpy(out, out - width_, static_cast<std::size_t>(width_) * sizeof *out);
            continue;
        }
        const std::uint8_t* upper = &levels_[static_cast<std::size_t>(tap.first) * width_];
        if (tap.first == tap.second) {
            for (int x = 0; x < width_; ++x) out[x] = opaque | upper[x] * 0x010101u;
            continue;
        }
        const std::uint8_t* lower = &levels_[static_cast<std::size_t>(tap.second) * width_];
        const int share = tap.share;
        for (int x = 0; x < width_; ++x) {
            // Adding 127 rounds to the nearest level: 255 above with share 128 and 0 below give
            // 32767 / 255, which is 128.
            const std::uint32_t level = (upper[x] * share + lower[x] * (255 - share) + 127) / 255;
            out[x] = opaque | level * 0x010101u;
        }
    }
}

}  // namespace korvela
