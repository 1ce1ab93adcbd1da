#pragma once

#include <memory>

#include "record/record_store.h"

// Score files in a learning platform (the page as a SCORM package): the
// file's bytes, the score, the status and one interaction per text go to
// the learner's record through the page's platform adapter (src/backends/web/page/scorm.js),
// and nowhere else.

namespace korvela {

// Whether the page found a platform and began the attempt there.
bool platform_attempt_started();

std::unique_ptr<RecordStore> make_platform_store();

}  // namespace korvela
