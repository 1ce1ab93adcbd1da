#include "texts/catalogue.h"

#include "texts/catalogue_entries.h"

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

    // The teacher's texts follow in the slots left empty; the first one's
    // first line takes the end marker's slot.
    int text = catalogue_texts;
    for (const OwnText& own : lesson.kept.own_texts) {
        if (++text > text_slots) break;
        lesson.catalogue.title_table[text] = own.title;
        for (int line = 1; line <= lines_per_text; ++line) {
            lesson.catalogue.line_table[lines_per_text * (text - 1) + line] = own.lines[line];
        }
    }
}

}  // namespace korvela
