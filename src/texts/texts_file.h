#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "texts/texts_reader.h"

namespace korvela {

// Reads and checks the texts file at `path`.  A file that cannot be read,
// or is far too large to be one, is a problem on line 0.
TextsReading read_texts_file(const std::string& path);

// Checks the first bytes of a file of `size` bytes named `name` (more than
// the limit need not be passed), as read_texts_file does.
TextsReading read_texts_of_size(const std::string& name, std::string_view bytes, std::uintmax_t size);

}  // namespace korvela
