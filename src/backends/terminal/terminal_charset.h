#pragma once

// Whether the terminal takes UTF-8, judged from the locale variables the
// way terminal programs usually do: the first one that is set decides.  With
// none set, UTF-8 is assumed, as nearly every terminal today uses it.

namespace korvela {

bool locale_takes_utf8(const char* lc_all, const char* lc_ctype, const char* lang);

// The same for this process's environment.
bool environment_takes_utf8();

}  // namespace korvela
