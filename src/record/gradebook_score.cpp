#include "record/gradebook_score.h"

#include <algorithm>
#include <cmath>

namespace korvela {

int gradebook_score(const Table<int, text_slots>& tries_table, const Table<int, text_slots>& fewest) {
    double points = 0;
    for (int text = 1; text <= text_slots; ++text) {
        const int turns = tries_table[text];
        if (turns <= 0) continue;
        // A file made by hand may claim fewer turns than possible; it earns no more than 10.
        points += 10.0 * std::min(1.0, static_cast<double>(fewest[text]) / turns);
    }
    return static_cast<int>(std::min(100L, std::lround(points)));
}

}  // namespace korvela
