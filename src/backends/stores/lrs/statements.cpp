/*
 * Builds xAPI statements as JSON text by joining strings, with no JSON library and no state kept
 * between calls. The three public statement functions each prepare an object and a result, then
 * hand them to one shared function that adds the id, time, actor, verb and context. Text values
 * pass through json_string, which adds the quotes and escapes, while objects and results are
 * spliced in as finished JSON. Field order is fixed by the order of the appends.
 */
#include "backends/stores/lrs/statements.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <system_error>

namespace korvela {

namespace {

constexpr std::string_view verbs = "http://adlnet.gov/expapi/verbs/";
constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the UTF-8 sequence that starts `text`, 0 when it is none
// (a stray byte, an overlong form, a surrogate or past U+10FFFF).
std::size_t utf8_length(std::string_view text) {
    // The view must not be empty, since byte 0 is read before any length check. The cast keeps
    // bytes from 0x80 up from turning negative where char is signed.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, code = lead & 0x1Fu;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, code = lead & 0x0Fu;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, code = lead & 0x07u;
    else
        return 0;
    // Tested before the loop, so a sequence cut off by the end of the text is never read past the
    // view.
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    // The lead byte alone does not settle the range: E0 80 80 would give 0, and F4 90 80 80 would
    // give 0x110000.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))) return 0;
    if (code >= 0xD800 && code <= 0xDFFF) return 0;
    return length;
}

// 0.8 rather than 0.8000: a ratio rounded to four places, as the page
// rounds it.
std::string ratio(int part, int whole) {
    // `whole` must not be zero. 7 of 9 gives 7777.8, rounded to 7778, so 0.7778.
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", std::round(10000.0 * part / whole) / 10000.0);
    std::string out = text;
    while (out.back() == '0') out.pop_back();
    // The zeros stop at the point, so 1.0000 becomes "1." and then "1", and 0.0000 becomes "0".
    if (out.back() == '.') out.pop_back();
    return out;
}

std::string activity(std::string_view id) { return "{\"objectType\":\"Activity\",\"id\":" + json_string(id) + "}"; }

std::string actor(const LrsLearner& learner) {
    // The account name joins section and login, so equal logins in two sections stay two learners.
    return "{\"objectType\":\"Agent\",\"name\":" + json_string(learner.login_name) +
           ",\"account\":{\"homePage\":" + json_string(learner.home_page) +
           ",\"name\":" + json_string(learner.section_code + "/" + learner.login_name) + "}}";
}

std::string context(const LrsRun& run, bool about_a_text) {
    std::string out = "{\"registration\":" + json_string(run.registration) + ",\"contextActivities\":{";
    // Only a statement about a text names the unit as parent; in the others the unit is itself the
    // object.
    if (about_a_text) out += "\"parent\":[" + activity(lrs_unit_id) + "],";
    out += "\"grouping\":[" + activity(lrs_course_id) + "]},\"extensions\":{" + json_string(lrs_section_extension) +
           ":" + json_string(run.learner.section_code) + "}}";
    return out;
}

// `object` and `result` must already be valid JSON, as they go in unescaped. An empty `result`
// leaves the field out altogether.
Statement statement(const LrsRun& run, std::string_view verb, const std::string& object, const std::string& result,
                    bool about_a_text, std::chrono::system_clock::time_point now) {
    Statement s;
    // Kept in the struct as well as in the JSON, so both carry the same id.
    s.id = random_uuid();
    s.json = "{\"id\":" + json_string(s.id) + ",\"timestamp\":" + json_string(iso_time(now)) +
             ",\"actor\":" + actor(run.learner) +
             ",\"verb\":{\"id\":" + json_string(std::string(verbs) + std::string(verb)) +
             ",\"display\":{\"en-US\":" + json_string(verb) + "}},\"object\":" + object;
    if (!result.empty()) s.json += ",\"result\":" + result;
    s.json += ",\"context\":" + context(run, about_a_text) + "}";
    return s;
}

std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // The text has a non-blank character by now, so the second search finds one too. "  Lines "
    // has first 2 and last 6, a length of 5.
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

}  // namespace

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t length = utf8_length(text.substr(i));
        if (length == 0) {
            // Only one byte is skipped, so decoding picks up again at the next one. A three-byte
            // character cut to two bytes gives two replacements.
            out += replacement;
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out + "\"";
}

std::string random_uuid() {
    std::array<unsigned char, 16> b{};
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from what it has. Other errors throw, and no statement is made.
    for (std::size_t got = 0; got < b.size();) {
        const ssize_t n = ::getrandom(b.data() + got, b.size() - got, 0);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    // The high half of byte 6 is the version, 4. The top two bits of byte 8 are the variant, 10,
    // so that group starts with 8, 9, a or b.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

std::string iso_time(std::chrono::system_clock::time_point when) {
    // Whole seconds go to the calendar conversion and the remainder prints as three digits: 2345
    // ms is second 2 and .345.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
    return text;
}

std::string iso_duration(std::chrono::milliseconds length) {
    // Adding 5 before dividing rounds to the nearest hundredth: 12344 ms gives 12.34 and 12345 ms
    // gives 12.35. A negative length counts as zero.
    const long long centiseconds = (length.count() < 0 ? 0 : length.count() + 5) / 10;
    char text[40];
    std::snprintf(text, sizeof text, "PT%lld.%02lldS", centiseconds / 100, centiseconds % 100);
    return text;
}

Statement text_statement(const LrsRun& run, const LessonProgress& progress, std::chrono::milliseconds took,
                         std::chrono::system_clock::time_point now) {
    char number[16];
    // Two digits at least, so text 7 has the id ending /text/07.
    std::snprintf(number, sizeof number, "/text/%02d", progress.text);
    std::string title = trimmed(progress.title);
    // A title that is empty or only spaces and tabs still gets a name, such as "Text 7".
    if (title.empty()) title = "Text " + std::to_string(progress.text);
    const std::string object = "{\"objectType\":\"Activity\",\"id\":" + json_string(std::string(lrs_unit_id) + number) +
                               ",\"definition\":{\"name\":{\"en\":" + json_string(title) +
                               "},\"type\":\"http://adlnet.gov/expapi/activities/cmi.interaction\","
                               "\"interactionType\":\"numeric\"}}";
    std::string result = "{";
    // The guard keeps the division from a zero `turns`; the statement then has no score. Fewest 4
    // in 5 turns scores 0.8.
    if (progress.turns > 0) result += "\"score\":{\"scaled\":" + ratio(progress.fewest_turns, progress.turns) + "},";
    result += "\"response\":" + json_string(std::to_string(progress.turns)) +
              ",\"completion\":true,\"duration\":" + json_string(iso_duration(took)) + ",\"extensions\":{" +
              json_string(lrs_turns_extension) + ":" + std::to_string(progress.turns) + "," +
              json_string(lrs_fewest_turns_extension) + ":" + std::to_string(progress.fewest_turns) + "}}";
    return statement(run, "answered", object, result, true, now);
}

Statement scored_statement(const LrsRun& run, int score, std::chrono::system_clock::time_point now) {
    // A score of 85 goes out as scaled 0.85 and raw 85.
    const std::string result = "{\"score\":{\"scaled\":" + ratio(score, 100) + ",\"raw\":" + std::to_string(score) +
                               ",\"min\":0,\"max\":100}}";
    return statement(run, "scored", activity(lrs_unit_id), result, false, now);
}

Statement completed_statement(const LrsRun& run, std::chrono::milliseconds took,
                              std::chrono::system_clock::time_point now) {
    const std::string result = "{\"completion\":true,\"duration\":" + json_string(iso_duration(took)) + "}";
    return statement(run, "completed", activity(lrs_unit_id), result, false, now);
}

}  // namespace korvela
