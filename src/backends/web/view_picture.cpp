/*
 * Scales the two-colour screen to the view in two passes and reports which rectangles to draw
 * again. resize() works out the taps of both axes and must come first, as paint() does nothing
 * while the picture has no size. paint() has across_row() scale the changed screen rows sideways
 * into shares and colours, then has down_row() combine them into device rows. Both passes rely on
 * the lit ranges: cells outside a range may hold leftovers and must count as black. A resize
 * forgets the screen, so its rows appear only as later paints name them.
 */
#include "backends/web/view_picture.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "console/screen.h"

namespace korvela {

namespace {

// The screen's two colours and the greys between, by the share of lit
// (0..255): R, G and B that share, A 255, in memory order.
constexpr std::uint32_t grey(std::uint32_t share) { return 0xFF000000u | share << 16 | share << 8 | share; }
constexpr std::uint32_t black = grey(0);

// To the nearest whole number, halves up.
int rounded(double x) {
    double whole = std::floor(x);
    if (x - whole >= 0.5) whole += 1;
    return static_cast<int>(whole);
}

std::size_t index(int i) { return static_cast<std::size_t>(i); }

// Plain new[] leaves these numbers uninitialised, unlike std::make_unique, so a cell must be
// written before it is read.
template <typename T>
std::unique_ptr<T[]> array(int n) {
    return std::unique_ptr<T[]>(new T[index(n)]);
}

}  // namespace

// Works in whole-number units, so no rounding builds up along the axis: a screen pixel is `shown`
// units long, a device pixel `count`. With count 200 and shown 300, device pixel 1 covers units
// 200 to 400; screen pixel 0 ends at 300, so the tap is pixels 0 and 1 with weights 0.5 and 0.5.
ViewPicture::Taps ViewPicture::taps(int count, int shown) {
    // Each weight belongs to one overlap, and each overlap ends at the edge of a device pixel or a
    // screen pixel, so shown + count places are enough.
    Taps t{array<int>(shown),           array<int>(shown), array<int>(shown),
           array<float>(shown + count), array<int>(count), array<int>(count)};
    for (int k = 0; k < count; ++k) t.first_shown[index(k)] = -1;
    int used = 0;
    for (int i = 0; i < shown; ++i) {
        // Device pixel i covers [from, to) in 1/shown of a screen pixel.
        const long long from = static_cast<long long>(i) * count, to = from + count;
        const int j = static_cast<int>(from / shown);
        // The - 1 keeps a device pixel that stops exactly on an edge from taking in the next
        // screen pixel with a weight of 0.
        int last = static_cast<int>((to - 1) / shown);
        if (last > count - 1) last = count - 1;
        t.first[index(i)] = j;
        t.length[index(i)] = last - j + 1;
        t.offset[index(i)] = used;
        for (int k = j; k <= last; ++k) {
            long long start = static_cast<long long>(k) * shown, end = start + shown;
            if (start < from) start = from;
            if (end > to) end = to;
            t.weights[index(used++)] = static_cast<float>(static_cast<double>(end - start) / count);
            // i only grows, so the first visit fixes first_shown and the latest one stands in
            // last_shown.
            if (t.first_shown[index(k)] < 0) t.first_shown[index(k)] = i;
            t.last_shown[index(k)] = i;
        }
    }
    return t;
}

void ViewPicture::resize(int width, int height) {
    // If an allocation below throws, the size stays 0 and paint() returns early instead of using
    // half-made arrays.
    width_ = height_ = 0;  // until all is there
    pixels_.reset();
    shares_.reset();
    colours_.reset();
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    across_ = taps(screen_width, width);
    down_ = taps(screen_height, height);
    // Written only where a paint reaches: most of a screen stays black.
    pixels_ = array<std::uint32_t>(width * height);
    shares_ = array<std::uint8_t>(width * screen_height);
    colours_ = array<std::uint32_t>(width * screen_height);
    lit_from_ = array<int>(screen_height);
    lit_to_ = array<int>(screen_height);
    for (int y = 0; y < screen_height; ++y) {
        lit_from_[index(y)] = 1;
        lit_to_[index(y)] = 0;
    }
    shown_from_ = array<int>(height);
    shown_to_ = array<int>(height);
    new_from_ = array<int>(height);
    new_to_ = array<int>(height);
    for (int y = 0; y < height; ++y) {
        // The view is taken to be black already; paint() leaves out rows that are black now and
        // recorded as black here.
        shown_from_[index(y)] = 1;
        shown_to_[index(y)] = 0;
    }
    rects_.reserve(16);
    width_ = width;
    height_ = height;
}

void ViewPicture::across_row(const std::uint8_t* rgba, int y) {
    // Emptied first, so that a null screen and a row without a lit pixel both end up black.
    lit_from_[index(y)] = 1;
    lit_to_[index(y)] = 0;
    if (rgba == nullptr) return;
    // A screen pixel is lit by its first byte.
    const std::uint8_t* const row = rgba + index(y) * screen_width * 4;
    int first_lit = 0, last_lit = screen_width - 1;
    while (first_lit <= last_lit && row[index(first_lit) * 4] <= 127) ++first_lit;
    // Past this point a lit pixel exists, so the scan from the right needs no bound of its own.
    if (first_lit > last_lit) return;
    while (row[index(last_lit) * 4] <= 127) --last_lit;
    const int from = across_.first_shown[index(first_lit)], to = across_.last_shown[index(last_lit)];
    std::uint8_t* const shares = shares_.get() + index(y) * index(width_);
    std::uint32_t* const colours = colours_.get() + index(y) * index(width_);
    const int* const firsts = across_.first.get();
    const int* const lengths = across_.length.get();
    for (int x = from; x <= to; ++x) {
        const int n = lengths[x];
        const std::uint8_t* pixel = row + index(firsts[x]) * 4;
        std::uint32_t share;
        if (n == 1) {
            share = *pixel > 127 ? 255 : 0;
        } else {
            double lit = 0;
            const float* weight = across_.weights.get() + across_.offset[index(x)];
            for (int k = 0; k < n; ++k, pixel += 4) {
                if (*pixel > 127) lit += static_cast<double>(weight[k]);
            }
            // Rounding also absorbs the small error of the float weights, so a fully lit column
            // gives 255.
            share = static_cast<std::uint32_t>(rounded(255 * lit));
        }
        // down_row() blends from the share and copies the colour where no blending is needed.
        shares[x] = static_cast<std::uint8_t>(share);
        colours[x] = grey(share);
    }
    lit_from_[index(y)] = from;
    lit_to_[index(y)] = to;
}

// from..to is what this device row lights; black_from..black_to is the width of the rectangle
// shown again and must contain it. Blacking the columns between the two wipes what was lit there
// before.
void ViewPicture::down_row(int y, int from, int to, int black_from, int black_to) {
    std::uint32_t* const out = pixels_.get() + index(y) * index(width_);
    if (from > to) {
        for (int x = black_from; x <= black_to; ++x) out[x] = black;
        return;
    }
    for (int x = black_from; x < from; ++x) out[x] = black;
    for (int x = to + 1; x <= black_to; ++x) out[x] = black;
    const int n = down_.length[index(y)], j = down_.first[index(y)];
    const float* const weights = down_.weights.get() + down_.offset[index(y)];
    if (n == 1) {
        // With a single screen row in the tap, from..to is that row's own lit range, so each
        // colour copied has been written.
        std::memcpy(out + from, colours_.get() + index(j) * index(width_) + index(from),
                    index(to - from + 1) * sizeof(std::uint32_t));
    } else if (n == 2) {
        // An edge between two screen rows.
        const std::uint8_t* const upper = shares_.get() + index(j) * index(width_);
        const std::uint8_t* const lower = upper + width_;
        const int upper_from = lit_from_[index(j)], upper_to = lit_to_[index(j)];
        const int lower_from = lit_from_[index(j + 1)], lower_to = lit_to_[index(j + 1)];
        const double upper_part = weights[0], lower_part = weights[1];
        for (int x = from; x <= to; ++x) {
            // from..to spans the ranges of both rows, so x may lie outside one of them, and that
            // row then counts as 0. Shares of 255 above and 0 below with weights of 0.5 give
            // 127.5, rounded to 128.
            const int up = x >= upper_from && x <= upper_to ? upper[x] : 0;
            const int down = x >= lower_from && x <= lower_to ? lower[x] : 0;
            out[x] = grey(static_cast<std::uint32_t>(rounded(upper_part * up + lower_part * down)));
        }
    } else {
        // Several screen rows in one device row: the view is smaller than
        // the screen.
        for (int x = from; x <= to; ++x) {
            double share = 0;
            for (int k = 0; k < n; ++k) {
                const int row = j + k;
                const int part = x >= lit_from_[index(row)] && x <= lit_to_[index(row)]
                                     ? shares_[index(row) * index(width_) + index(x)]
                                     : 0;
                share += static_cast<double>(weights[k]) * part;
            }
            out[x] = grey(static_cast<std::uint32_t>(rounded(share)));
        }
    }
}

const std::vector<PictureRect>& ViewPicture::paint(const std::uint8_t* rgba, int first, int last) {
    // The caller gets a reference to this list, so the rectangles of one paint are gone at the
    // next.
    rects_.clear();
    if (first < 0) first = 0;
    if (last > screen_height - 1) last = screen_height - 1;
    if (width_ == 0 || last < first) return rects_;
    for (int y = first; y <= last; ++y) across_row(rgba, y);
    // The device rows that show any of them: the taps run in order.
    int begin = 0, end = height_ - 1;
    while (begin < height_ && down_.first[index(begin)] + down_.length[index(begin)] - 1 < first) ++begin;
    while (end >= 0 && down_.first[index(end)] > last) --end;
    // Each run of device rows with something lit now or before is shown
    // again as one rectangle, as wide as what is lit in it; rows black now
    // and black on the view already are left out.
    int run_from = -1, run_to = 0, run_left = 0, run_right = -1;
    // The extra step past end leaves wanted false, which closes a run that reaches the last row.
    for (int y = begin; y <= end + 1; ++y) {
        int from = width_, to = -1;
        bool wanted = false;
        if (y <= end) {
            const int j = down_.first[index(y)];
            // Screen rows not named in this call count too, by the ranges and shares kept from
            // earlier paints.
            for (int row = j; row < j + down_.length[index(y)]; ++row) {
                if (lit_from_[index(row)] > lit_to_[index(row)]) continue;
                if (lit_from_[index(row)] < from) from = lit_from_[index(row)];
                if (lit_to_[index(row)] > to) to = lit_to_[index(row)];
            }
            new_from_[index(y)] = from;
            new_to_[index(y)] = to;
            wanted = from <= to || shown_from_[index(y)] <= shown_to_[index(y)];
        }
        if (wanted) {
            if (run_from < 0) {
                run_from = y;
                run_left = width_;
                run_right = -1;
            }
            run_to = y;
            if (from <= to) {
                if (from < run_left) run_left = from;
                if (to > run_right) run_right = to;
            }
            // Old columns widen the rectangle as well: 30..40 lit before and 5..20 now give 5..40,
            // of which 21..40 is painted black.
            if (shown_from_[index(y)] <= shown_to_[index(y)]) {
                if (shown_from_[index(y)] < run_left) run_left = shown_from_[index(y)];
                if (shown_to_[index(y)] > run_right) run_right = shown_to_[index(y)];
            }
        } else if (run_from >= 0) {
            // Painting waits for the end of the run, because run_left and run_right can still
            // widen with each row.
            for (int row = run_from; row <= run_to; ++row) {
                down_row(row, new_from_[index(row)], new_to_[index(row)], run_left, run_right);
                // The next paint compares with this record, so it holds only if the caller shows
                // each rectangle it is given.
                shown_from_[index(row)] = new_from_[index(row)];
                shown_to_[index(row)] = new_to_[index(row)];
            }
            rects_.push_back({run_left, run_from, run_right - run_left + 1, run_to - run_from + 1});
            run_from = -1;
        }
    }
    return rects_;
}

}  // namespace korvela
