/*
 * Drives the whole program from a script and reads the outcome back from the drawn pixels and the
 * written files. The calls that queue keys, conditions and checks hand them to the back-end and
 * return the harness, so a scenario chains; run then plays it against the program. Screen text is
 * recovered by cutting a row into cells and looking each one up among the font's glyphs. The score
 * files live in a temporary directory that is removed with the harness.
 */
#include "support/harness.h"

#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "app/program.h"
#include "backends/stores/folder/folder_store.h"
#include "console/font.h"
#include "console/utf8.h"

namespace korvela::testing {

namespace {

// Every glyph's pixels mapped back to its character.
const std::map<Glyph, char32_t>& glyph_index() {
    static const std::map<Glyph, char32_t> index = [] {
        std::map<Glyph, char32_t> built;
        // emplace keeps an entry that is already there, so of two characters with equal pixels the
        // lower code is the one read back.
        for (char32_t ch = 32; ch <= 126; ++ch) built.emplace(glyph_for(ch), ch);
        return built;
    }();
    return index;
}

}  // namespace

Glyph cell_pixels(const Screen& screen, int row, int column) {
    Glyph cell{};
    for (int dy = 0; dy < cell_size; ++dy) {
        std::uint8_t bits = 0;
        for (int dx = 0; dx < cell_size; ++dx) {
            // The leftmost pixel is shifted in first and ends in the highest bit used. Rows and
            // columns count from 1 but pixels from 0, so row 2 starts at y = cell_size.
            bits = static_cast<std::uint8_t>(bits << 1 |
                                             screen.pixel((column - 1) * cell_size + dx, (row - 1) * cell_size + dy));
        }
        cell[static_cast<std::size_t>(dy)] = bits;
    }
    return cell;
}

std::string screen_of(const std::map<int, std::string>& rows) {
    std::string text;
    for (int row = 1; row <= grid_rows; ++row) {
        if (row > 1) text += '\n';
        if (const auto found = rows.find(row); found != rows.end()) text += found->second;
    }
    return text;
}

std::string read_row(const Screen& screen, int row) {
    std::string text;
    for (int column = 1; column <= grid_columns; ++column) {
        const Glyph cell = cell_pixels(screen, row, column);
        const auto found = glyph_index().find(cell);
        if (found != glyph_index().end()) {
            utf8::append(text, found->second);
        } else if (cell == fallback_glyph()) {
            // The fallback shape does not tell which character was meant, so that comes from the
            // screen's own record of the cell.
            utf8::append(text, screen.character(row, column));
        } else {
            text += '#';
        }
    }
    return text;
}

std::filesystem::path fresh_directory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvela-test-XXXXXX").string();
    // mkdtemp writes the name it made over the X's in place, which is why pattern can be returned
    // as the path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a test directory");
    return pattern;
}

Harness::Harness() : directory_(fresh_directory()), console_(std::make_unique<Console>(backend_)) {
    use_store(std::make_unique<FolderStore>(directory_.string()));
}

void Harness::use_file_calls(const FileCalls& calls) {
    use_store(std::make_unique<FolderStore>(directory_.string(), calls));
}

void Harness::use_store(std::unique_ptr<RecordStore> storage) {
    // The records are built on *store_, so they must go before the assignment below destroys the
    // old store.
    records_.reset();
    store_ = std::move(storage);
    records_ = std::make_unique<Records>(*store_);
}

Harness::~Harness() {
    // With an error code remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

Harness& Harness::type(std::string_view keys) {
    backend_.type(keys);
    return *this;
}

Harness& Harness::line(std::string_view text) {
    backend_.type(text);
    backend_.type("\r");
    return *this;
}

Harness& Harness::key(int scan_code) {
    backend_.press_key(scan_code);
    return *this;
}

Harness& Harness::f10() {
    backend_.press_stop_key();
    return *this;
}

Harness& Harness::leave() {
    backend_.request_leave();
    return *this;
}

Harness& Harness::when_row(int row, std::string_view text) {
    // The condition runs long after this call returns, so it keeps its own copy of the text. The
    // row only has to contain it.
    backend_.when([row, wanted = std::string(text)](const Screen& screen, const WaitContext&) {
        return read_row(screen, row).find(wanted) != std::string::npos;
    });
    return *this;
}

Harness& Harness::when_pause(long passes, long after) {
    backend_.when_pause(passes, after);
    return *this;
}

Harness& Harness::then(std::function<void(Harness&)> check) {
    backend_.then([this, check = std::move(check)] { check(*this); });
    return *this;
}

Harness& Harness::sign_in(std::string_view name, std::string_view section) {
    return type("S").line(name).line(section).type("Z");
}

std::optional<int> Harness::run() {
    Lesson lesson;
    return run(lesson);
}

std::optional<int> Harness::run(Lesson& lesson) {
    try {
        return run_program(*console_, *store_, lesson);
    } catch (const ScriptExhausted&) {
        // The script ran out while the program still waited; other exceptions pass through to the
        // test.
        return std::nullopt;
    }
}

std::string Harness::row_exact(int row_number) const { return read_row(screen(), row_number); }

std::string Harness::row(int row_number) const {
    std::string text = row_exact(row_number);
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string Harness::screen_text() const {
    std::string text;
    for (int r = 1; r <= grid_rows; ++r) {
        if (r > 1) text += '\n';
        text += row(r);
    }
    return text;
}

bool Harness::pixel(int x, int y) const { return screen().pixel(x, y) != 0; }

std::string Harness::score_file(const std::string& name) const {
    std::ifstream file(directory_ / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool Harness::score_file_exists(const std::string& name) const { return std::filesystem::exists(directory_ / name); }

}  // namespace korvela::testing
