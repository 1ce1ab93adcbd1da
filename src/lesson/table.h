#pragma once

#include <array>
#include <cstdlib>

// A table counted from 1, as the lesson's tables are: slot 0 does not exist,
// so no caller converts or offsets an index.

namespace korvela {

template <class T, int Slots>
class Table {
public:
    static constexpr int slots = Slots;

    T& operator[](int slot) { return items_[index(slot)]; }
    const T& operator[](int slot) const { return items_[index(slot)]; }

    // Slot 1 first.
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    bool operator==(const Table&) const = default;

private:
    static std::size_t index(int slot) {
        // A slot outside the table is a fault in the program, never in what a
        // user typed: stop before memory is touched.
        if (slot < 1 || slot > Slots) [[unlikely]]
            std::abort();
        return static_cast<std::size_t>(slot - 1);
    }

    std::array<T, Slots> items_{};
};

}  // namespace korvela
