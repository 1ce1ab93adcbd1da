#pragma once

// Whether the terminal takes UTF-8, judged from the locale variables the
// way terminal programs usually do: the first one that is set decides.  With
// none set the locale is C, and C (or POSIX) is not UTF-8: the lesson then
// draws with ASCII alone, which any terminal shows, rather than send bytes
// that a terminal set up for that locale may show as rubbish.

namespace korvela {

bool locale_takes_utf8(const char* lc_all, const char* lc_ctype, const char* lang);

// The same for this process's environment.
bool environment_takes_utf8();

}  // namespace korvela
