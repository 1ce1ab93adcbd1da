#pragma once

#include <memory>

#include "record/record_store.h"

// Score files in the browser: each completed file's exact bytes are kept in
// the browser's own storage (so a reload or a closed tab loses nothing) and
// offered at once as a download under the file's name.

namespace korvela {

std::unique_ptr<ScoreStorage> make_browser_storage();

}  // namespace korvela
