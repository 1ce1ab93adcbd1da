#pragma once

#include <string>

#include "texts/texts_reader.h"

namespace korvela {

// Reads and checks the texts file at `path`.  A file that cannot be read,
// or is far too large to be one, is a problem on line 0.
TextsReading read_texts_file(const std::string& path);

}  // namespace korvela
