/*
 * Judges UTF-8 support by normalising the first non-empty locale name and searching it; the
 * environment version only supplies the three strings.
 */
#include "backends/terminal/terminal_charset.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace korvela {

bool locale_takes_utf8(const char* lc_all, const char* lc_ctype, const char* lang) {
    for (const char* value : {lc_all, lc_ctype, lang}) {
        // An empty variable counts as unset, like a null one.
        if (!value || !*value) continue;
        std::string name;
        for (const char* p = value; *p; ++p) {
            // So "en_US.UTF-8" becomes "en_us.utf8".
            if (*p != '-') name += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        }
        // Later variables are not consulted: LC_ALL=C wins over LANG=en_US.UTF-8.
        return name.find("utf8") != std::string::npos;
    }
    return false;  // none set: the C locale, which is not UTF-8
}

bool environment_takes_utf8() {
    return locale_takes_utf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

}  // namespace korvela
