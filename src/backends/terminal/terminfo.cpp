/*
 * Finds a terminal type's compiled entry on disk and keeps its string capabilities in memory.
 * Loading builds the list of candidate paths from the environment, reads the first file that opens
 * and hands its bytes to the parser. The parser steps over the names, booleans and numbers by
 * their sizes, then copies each string out, so an entry does not depend on the file's bytes
 * afterwards. Lookups index that copy by the capability's place.
 */
#include "backends/terminal/terminfo.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace korvela {

namespace {

constexpr int legacy_magic = 0432;  // numbers of 16 bits
constexpr int wide_magic = 01036;   // numbers of 32 bits
constexpr std::size_t largest_entry = 1 << 20;

// Little-endian and signed: the bytes FF FF give -1, which is how absent strings show up as
// negative offsets. The caller makes sure that both bytes exist.
int short_at(std::string_view bytes, std::size_t at) {
    const auto low = static_cast<unsigned char>(bytes[at]);
    const auto high = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
}

constexpr const char* system_folders[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"};

}  // namespace

std::optional<TerminfoEntry> TerminfoEntry::parse(std::string_view bytes) {
    if (bytes.size() < 12) return std::nullopt;
    const int magic = short_at(bytes, 0);
    if (magic != legacy_magic && magic != wide_magic) return std::nullopt;
    const int names_size = short_at(bytes, 2);
    const int booleans = short_at(bytes, 4);
    const int numbers = short_at(bytes, 6);
    const int strings = short_at(bytes, 8);
    const int table_size = short_at(bytes, 10);
    // Must come before the casts to size_t below, where a negative size would turn into a huge
    // one.
    if (names_size < 0 || booleans < 0 || numbers < 0 || strings < 0 || table_size < 0) return std::nullopt;

    std::size_t at = 12 + static_cast<std::size_t>(names_size) + static_cast<std::size_t>(booleans);
    // With 20 bytes of names and 3 booleans, 12 + 20 + 3 = 35 is padded to 36; two 16-bit numbers
    // then put the offsets at 40.
    at += at % 2;  // numbers start on an even byte
    at += static_cast<std::size_t>(numbers) * (magic == wide_magic ? 4 : 2);
    const std::size_t offsets = at;
    const std::size_t table = offsets + 2 * static_cast<std::size_t>(strings);
    // The string table comes last, so this one check keeps every read below within the bytes.
    if (table + static_cast<std::size_t>(table_size) > bytes.size()) return std::nullopt;

    TerminfoEntry entry;
    entry.strings_.resize(static_cast<std::size_t>(strings));
    for (int i = 0; i < strings; ++i) {
        const int offset = short_at(bytes, offsets + 2 * static_cast<std::size_t>(i));
        if (offset < 0) continue;  // absent or cancelled
        if (offset >= table_size) return std::nullopt;
        const std::string_view rest =
            bytes.substr(table + static_cast<std::size_t>(offset), static_cast<std::size_t>(table_size - offset));
        const std::size_t end = rest.find('\0');
        // A string must end inside the table; one that runs past it rejects the whole entry.
        if (end == std::string_view::npos) return std::nullopt;
        entry.strings_[static_cast<std::size_t>(i)] = std::string(rest.substr(0, end));
    }
    return entry;
}

std::optional<std::string> TerminfoEntry::string(TerminfoString which) const {
    const auto index = static_cast<std::size_t>(which);
    // An entry may hold fewer strings than the standard order has, so a place past its end counts
    // as lacking.
    return index < strings_.size() ? strings_[index] : std::nullopt;
}

std::vector<std::string> terminfo_places(std::string_view term, const char* terminfo, const char* home,
                                         const char* terminfo_dirs) {
    if (term.empty() || term.front() == '.' || term.find('/') != std::string_view::npos) return {};
    std::vector<std::string> folders;
    if (terminfo && *terminfo) folders.emplace_back(terminfo);
    if (home && *home) folders.push_back(std::string(home) + "/.terminfo");
    if (terminfo_dirs && *terminfo_dirs) {
        std::string_view rest = terminfo_dirs;
        for (;;) {
            const std::size_t colon = rest.find(':');
            // Without a colon the length is npos, which takes all that is left. "a::b" gives a,
            // the system's folders, then b.
            const std::string_view part = rest.substr(0, colon);
            if (part.empty()) {
                folders.insert(folders.end(), std::begin(system_folders), std::end(system_folders));
            } else {
                folders.emplace_back(part);
            }
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    folders.insert(folders.end(), std::begin(system_folders), std::end(system_folders));

    // Entries are filed under their first letter, or its number in hexadecimal.
    char hex[3];
    // For "xterm" the two places in a folder are x/xterm and 78/xterm. The unsigned cast keeps the
    // number to two digits, which fit with the final null.
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term.front()));
    std::vector<std::string> places;
    for (const std::string& folder : folders) {
        places.push_back(folder + "/" + term.front() + "/" + std::string(term));
        places.push_back(folder + "/" + hex + "/" + std::string(term));
    }
    return places;
}

// A place that cannot be opened is passed over, but a file that opens and does not parse ends the
// search with nothing.
std::optional<TerminfoEntry> load_terminfo(std::string_view term) {
    for (const std::string& place :
         terminfo_places(term, std::getenv("TERMINFO"), std::getenv("HOME"), std::getenv("TERMINFO_DIRS"))) {
        std::FILE* file = std::fopen(place.c_str(), "rb");
        if (!file) continue;
        std::string bytes;
        char chunk[4096];
        for (std::size_t got; bytes.size() < largest_entry && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
            bytes.append(chunk, got);
        }
        std::fclose(file);
        return TerminfoEntry::parse(bytes);  // the first entry found decides, as for every terminal program
    }
    return std::nullopt;
}

}  // namespace korvela
