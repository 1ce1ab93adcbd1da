// Draws korvela's icon from the program's own font: a small screen with a
// word list and the highlight bar on its middle line, white on black like
// the lesson.  Writes korvela.svg and korvela-SIZE.png into the folder given.
//
//   korvela_icon FOLDER

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/font.h"
#include "png_file.h"

namespace {

struct Bitmap {
    int size;
    std::vector<bool> lit;
    Bitmap(int n) : size(n), lit(static_cast<std::size_t>(n * n), false) {}
    std::vector<bool>::reference at(int x, int y) { return lit[static_cast<std::size_t>(y * size + x)]; }
    bool at(int x, int y) const { return lit[static_cast<std::size_t>(y * size + x)]; }
};

// Glyph pixels are lit, or dark when inverse; `scale` pixels per font pixel.
void draw_text(Bitmap& bitmap, int x, int y, std::string_view text, int scale, bool inverse) {
    for (const char ch : text) {
        const korvela::Glyph& glyph = korvela::glyph_for(static_cast<char32_t>(ch));
        for (int row = 0; row < 8 * scale; ++row)
            for (int column = 0; column < 8 * scale; ++column) {
                const bool set = (glyph[static_cast<std::size_t>(row / scale)] >> (7 - column / scale)) & 1;
                bitmap.at(x + column, y + row) = set != inverse;
            }
        x += 8 * scale;
    }
}

void fill(Bitmap& bitmap, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) bitmap.at(x, y) = true;
}

void frame(Bitmap& bitmap) {
    const int last = bitmap.size - 1;
    for (int i = 0; i < bitmap.size; ++i)
        bitmap.at(i, 0) = bitmap.at(i, last) = bitmap.at(0, i) = bitmap.at(last, i) = true;
}

// Three words in alphabetical order, the middle one under the bar.
Bitmap lesson_design() {
    Bitmap bitmap(32);
    frame(bitmap);
    draw_text(bitmap, 4, 4, "ANT", 1, false);
    fill(bitmap, 2, 12, 30, 20);
    draw_text(bitmap, 4, 12, "BEE", 1, true);
    draw_text(bitmap, 4, 20, "CAT", 1, false);
    return bitmap;
}

// Too small for words: the first letter of the name under the bar.
Bitmap small_design() {
    Bitmap bitmap(16);
    frame(bitmap);
    fill(bitmap, 2, 2, 14, 14);
    draw_text(bitmap, 4, 4, "K", 1, true);
    return bitmap;
}

std::string png_of(const Bitmap& design, int scale) {
    const int size = design.size * scale;
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(size * size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            grey[static_cast<std::size_t>(y * size + x)] = design.at(x / scale, y / scale) ? 0xFF : 0x00;
    return png_file(size, size, grey);
}

// One rectangle per run of lit pixels in a row; crisp at every size.
std::string svg_of(const Bitmap& design) {
    const std::string n = std::to_string(design.size);
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 " +
        n + " " + n + "\" shape-rendering=\"crispEdges\">\n  <rect width=\"" + n + "\" height=\"" + n +
        "\" fill=\"#000\"/>\n  <g fill=\"#fff\">\n";
    for (int y = 0; y < design.size; ++y)
        for (int x = 0; x < design.size;) {
            if (!design.at(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < design.size && design.at(x, y)) ++x;
            svg += "    <rect x=\"" + std::to_string(start) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
                   std::to_string(x - start) + "\" height=\"1\"/>\n";
        }
    return svg + "  </g>\n</svg>\n";
}

bool write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    out.close();
    if (!out) std::fprintf(stderr, "korvela_icon: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: korvela_icon FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const Bitmap lesson = lesson_design();
    bool written = write(folder + "/korvela.svg", svg_of(lesson));
    written = write(folder + "/korvela-16.png", png_of(small_design(), 1)) && written;
    for (const int scale : {1, 2, 4, 8})
        written = write(folder + "/korvela-" + std::to_string(32 * scale) + ".png", png_of(lesson, scale)) && written;
    return written ? 0 : 1;
}
