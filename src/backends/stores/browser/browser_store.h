#pragma once

#include <memory>

#include "record/record_store.h"

// Score files in the browser: each file's exact bytes are kept in the
// browser's own storage (so a reload or a closed tab loses nothing) and
// offered at once as a download under the file's name.  Whose file stands
// under a name, and what an earlier run's file is kept as, the save's judge
// decides, as it does for a folder; the page only keeps and downloads.

namespace korvela {

std::unique_ptr<RecordStore> make_browser_store();

}  // namespace korvela
