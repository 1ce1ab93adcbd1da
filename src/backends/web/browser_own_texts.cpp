#include "backends/web/browser_own_texts.h"

#include <emscripten.h>

#include <cstdlib>
#include <utility>

// The page's side is page/own_texts.js, as window.korvelaOwnTexts.

// clang-format off
// The kept file's name (UTF-8) or its bytes, with a NUL after them, in
// memory the caller frees; null when none is kept.
EM_JS(char*, korvela_kept_texts_part, (int which, int* size), {
    var kept = korvelaOwnTexts.kept();
    if (!kept) return 0;
    var bytes = which === 0 ? new TextEncoder().encode(kept.name) : kept.bytes;
    var copy = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, copy);
    HEAPU8[copy + bytes.length] = 0;
    setValue(size, bytes.length, 'i32');
    return copy;
});
EM_JS(void, korvela_show_own_texts, (const char* titles, const char* problems), {
    korvelaOwnTexts.shown(UTF8ToString(titles), UTF8ToString(problems));
});
// clang-format on

namespace korvela {

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

std::optional<std::string> kept_part(int which) {
    int size = 0;
    char* bytes = korvela_kept_texts_part(which, &size);
    if (!bytes) return std::nullopt;
    std::string part(bytes, static_cast<std::size_t>(size));
    std::free(bytes);
    return part;
}

}  // namespace

std::optional<KeptTextsFile> kept_texts_file() {
    auto name = kept_part(0);
    auto bytes = kept_part(1);
    if (!name || !bytes) return std::nullopt;
    return KeptTextsFile{std::move(*name), std::move(*bytes)};
}

void show_own_texts(const std::vector<std::string>& titles, const std::vector<std::string>& problems) {
    korvela_show_own_texts(joined(titles).c_str(), joined(problems).c_str());
}

}  // namespace korvela
