#pragma once

#include <optional>
#include <string>
#include <vector>

// The teacher's texts file the page keeps in the browser, read at every start
// of the page, and what the page shows about it.

namespace korvela {

struct KeptTextsFile {
    std::string name;
    std::string bytes;
};

// The kept file; nothing when the teacher chose none (or storage cannot be read).
std::optional<KeptTextsFile> kept_texts_file();

// Tells the page what came of the kept file at this start: the titles now
// in the menu, or the problems for which none of it was loaded.
void show_own_texts(const std::vector<std::string>& titles, const std::vector<std::string>& problems);

}  // namespace korvela
