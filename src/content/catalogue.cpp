#include "content/catalogue.h"

#include "content/catalogue_entries.h"

namespace korvela {

void load_catalogue(Lesson& lesson) {
    const std::span<const std::string_view> entries = catalogue_entries();
    std::size_t read_position = 0;  // every load, a restart's too, reads from the first entry
    for (int slot = 1; slot <= line_slots; ++slot) {
        std::string& line = lesson.catalogue.line_table[slot];
        line = entries[read_position++];
        if (line == end_marker) break;
    }
    for (int text = 1; text <= catalogue_texts; ++text) {
        lesson.catalogue.title_table[text] = catalogue_title(text);
    }
}

}  // namespace korvela
