/*
 * The program under test drives everything here through wait_for_input: a pause moves a simulated
 * clock, and a key wait hands over a key or two. On a screen that takes a line, the whole line is
 * laid out in plan_, with on_enter_ holding what its Enter will change, and later waits empty the
 * plan key by key. The model, expected_ included, is updated before an ordinary key is handed
 * over, so that the next wait can be checked against it. armed_ and stop_pending_ carry a stop
 * from its press to the teacher's menu, where the file and the bells are checked.
 */
#pragma once

// A seeded random student, and the teacher after the lesson, as a back-end:
// at every key wait it looks at the screen, works out which screen it is,
// checks that this is the screen its own model of the lesson expects, and
// picks the next key.  Keys are right, wrong or junk; the stop key and
// requests to leave come at random key waits and at random passes of the
// pauses.  At every teacher's menu the score file on disk is compared with
// the turns the student counted.  Anything that disagrees throws SoakFault.

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"
#include "console/console.h"
#include "console/key_text.h"
#include "console/screen.h"
#include "lesson/lesson.h"
#include "report/score_file_reader.h"

namespace korvela::soak {

// Does not derive from std::exception, so a handler for that type lets it pass; it has to be
// caught by its own name.
struct SoakFault {
    std::string what;
};

// These run on across all lessons of one student; begin_lesson() does not clear them. The restarts
// count also decides when the student ends the program, and keys leaves out stop presses and
// requests to leave, which have counters of their own.
struct Totals {
    long restarts = 0;
    long keys = 0;
    long stop_presses = 0;
    long leave_requests = 0;
    long texts_completed = 0;
    long wrong_checks = 0;
    long saves_checked = 0;
    long ten_text_lessons = 0;
};

// UTF-8 code points as characters.
inline std::vector<std::string> characters_of(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        // A character is its first byte plus the continuation bytes (10xxxxxx) after it.
        // "J\xc3\xbcrgen" has 7 bytes and gives 6 characters. A stray continuation byte at the
        // start still counts as one, so the loop moves on whatever the input.
        std::size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
        out.emplace_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// Cuts by character, not by byte, so a name with accents is not split inside a letter. A count
// beyond the end gives the whole text.
inline std::string first_characters(std::string_view text, std::size_t count) {
    std::string out;
    const auto chars = characters_of(text);
    for (std::size_t i = 0; i < std::min(count, chars.size()); ++i) out += chars[i];
    return out;
}

// One seed repeats one run, given the same standard library, because the clock and the date are
// simulated too and no other source of chance is used. The lesson is held by reference and must
// outlive the student; it is read to check the board, never changed.
class RandomStudent : public Backend {
public:
    RandomStudent(const Lesson& lesson, std::filesystem::path directory, std::uint64_t seed, long restarts)
        : lesson_(lesson), directory_(std::move(directory)), random_(seed), seed_(seed), restarts_wanted_(restarts) {}

    const Totals& totals() const { return totals_; }
    // The program ended where the student asked it to.
    bool asked_to_leave() const { return asked_to_leave_; }

    // Backend
    void present(const Screen& screen) override { screen_ = &screen; }
    // Pitch and length are ignored. The count is compared with bells_expected_ at each teacher's
    // menu.
    void queue_tone(int, std::chrono::milliseconds) override { ++tones_; }
    void drain_tones() override {}
    void restore_display() override {}
    // An error report to the user has no place in a soak run, so it ends the run like any other
    // disagreement.
    void report_after_restore(const char* line) override { fault(std::string("an error report: ") + line); }
    // Moves only in pause(); typing takes no time.
    MonotonicClock::time_point now() override { return now_; }
    LocalTime local_time() override { return LocalTime{1997, 3, 21, 10, 15, 0, 0}; }

    // Returning without an event is allowed for polls and pauses. A key wait takes no notice of
    // the deadline.
    void wait_for_input(std::optional<MonotonicClock::time_point> deadline, const WaitContext& context,
                        InputSink& sink) override {
        switch (context.reason) {
            case WaitContext::Reason::poll: return;  // keys come at key waits
            case WaitContext::Reason::pause: return pause(deadline, context, sink);
            case WaitContext::Reason::key: return key_wait(sink);
        }
    }

private:
    // As the expected place, unknown means that the program should have ended: an unrecognised
    // screen is a fault in itself at a key wait, and a recognised one does not match.
    enum class Where { title, login, section, directions, menu, choosing, moving, completion, teachers_menu, unknown };
    enum class Tries { open, exact, either };  // either: stopped during the completion, 0 or the count
    // The count means something only once tries has left open. It is kept for either too, as one
    // of the two values the file may show.
    struct Slot {
        Tries tries = Tries::open;
        int count = 0;
    };

    // ---- random choices -----------------------------------------------------

    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    // Gives 0 to n - 1, so n must be at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    template <class T, std::size_t N>
    const T& pick(const std::array<T, N>& items) {
        return items[static_cast<std::size_t>(below(static_cast<int>(N)))];
    }

    // ---- the screen ---------------------------------------------------------

    std::string text_at(int row, int column, int length) const {
        std::string text;
        for (int c = column; c < column + length && c <= grid_columns; ++c) {
            const char32_t ch = screen_->character(row, c);
            // Anything outside ASCII becomes a single '?', which keeps one byte per cell, so an
            // offset in the text matches a column. Near the right edge the text comes out shorter
            // than asked.
            text += ch < 0x80 ? static_cast<char>(ch) : '?';
        }
        return text;
    }

    // The first match wins, so the order matters if a screen carries two of these texts. Each
    // length must equal that of its literal, trailing blanks included, or the comparison can never
    // succeed.
    Where where() const {
        if (!screen_) return Where::unknown;
        if (text_at(5, 1, 14) == "TEACHER'S MENU") return Where::teachers_menu;
        if (text_at(18, 20, 27) == "PRESS S TO START THE LESSON") return Where::title;
        if (text_at(10, 2, 30) == "WRITE YOUR LOGIN NAME, PLEASE.") return Where::login;
        if (text_at(10, 2, 19) == "WRITE YOUR SECTION ") return Where::section;
        if (text_at(21, 1, 20) == "PRESS Z TO CONTINUE.") return Where::directions;
        if (text_at(18, 10, 28) == " YES! YOUR ORDER IS CORRECT.") return Where::completion;
        if (text_at(1, 21, 13) == "MENU OF TEXTS") return Where::menu;
        if (text_at(18, 10, 19) == " CHOOSE A LINE     ") return Where::choosing;
        if (text_at(18, 10, 20) == "MOVE THE LINE       ") return Where::moving;
        return Where::unknown;
    }

    static const char* name_of(Where w) {
        switch (w) {
            case Where::title: return "title";
            case Where::login: return "login name";
            case Where::section: return "section";
            case Where::directions: return "directions";
            case Where::menu: return "menu";
            case Where::choosing: return "choosing";
            case Where::moving: return "moving";
            case Where::completion: return "completion";
            case Where::teachers_menu: return "teacher's menu";
            case Where::unknown: return "unknown";
        }
        return "?";
    }

    // Seed, restart and key number tell where in a repeated run the fault comes, and the screen is
    // the one last presented.
    [[noreturn]] void fault(const std::string& what) const {
        std::ostringstream out;
        out << what << "\n  seed " << seed_ << ", restart " << totals_.restarts << ", key " << totals_.keys
            << "\n  screen:\n";
        if (screen_) {
            for (int row = 1; row <= grid_rows; ++row) {
                std::string text = text_at(row, 1, grid_columns);
                // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the
                // whole row is erased and just its number is printed.
                text.erase(text.find_last_not_of(' ') + 1);
                out << "  " << (row < 10 ? " " : "") << row << "|" << text << "\n";
            }
        }
        throw SoakFault{out.str()};
    }

    // ---- handing over keys --------------------------------------------------

    static InputEvent character(char32_t c) { return {InputEvent::Kind::character, c}; }
    static InputEvent key(int scan_code) { return {InputEvent::Kind::key, 0, scan_code}; }

    // Turns UTF-8 into one character event per code point, as a keyboard would deliver it. The
    // text must be valid UTF-8, since the lead byte alone decides how many bytes are read.
    void plan_text(std::string_view utf8_text) {
        for (std::size_t i = 0; i < utf8_text.size();) {
            const auto lead = static_cast<unsigned char>(utf8_text[i]);
            const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            // The mask drops the length bits of the lead byte: for n = 2 it is 0x1F. For
            // "\xc3\x89", 0xC3 gives 3, and 3 * 64 + 9 is 0xC9.
            char32_t c = n == 1 ? lead : lead & (0x7F >> n);
            for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8_text[i + k]) & 0x3F);
            plan_.push_back(character(c));
            i += n;
        }
    }

    // A line typed with some editing on the way: a slip rubbed out with
    // Backspace or the left arrow, or a false start wiped with Esc.  What
    // stands in the line at Enter is `wanted`.
    void plan_line(const std::string& wanted) {
        // Events are only queued here; the caller sets on_enter_ for the Enter at the end and then
        // calls start_plan().
        if (chance(0.1)) {
            plan_text("9x");
            plan_.push_back(character(27));
        }
        plan_text(wanted);
        if (chance(0.1)) {
            // The slip is one character long, so one Backspace or one left arrow takes it back.
            plan_text("Q");
            plan_.push_back(chance(0.5) ? character(8) : key(scan::left));
        }
        plan_.push_back(character(13));
    }

    // Callers settle the model and expected_ first and call this last. The count goes up before
    // the key is taken, so a fault raised later names the last key handed over.
    void hand(InputSink& sink, const InputEvent& event) {
        ++totals_.keys;
        sink.take(event);
    }

    // The stop key.  Only a press while it is armed starts the stop flow.
    void press_stop(InputSink& sink) {
        ++totals_.stop_presses;
        sink.take(InputEvent{InputEvent::Kind::stop_key});
        // A dead key is still handed to the program, but the model stays as it was. If the program
        // reacted to it, the next screen would not be the expected one.
        if (!armed_) return;
        armed_ = false;
        stop_pending_ = true;
        expected_ = Where::teachers_menu;  // after the summary and the save
        // The press may fall before or after the program stores the tries of the text just
        // completed, and the student cannot tell which.
        if (completing_) slots_[completing_].tries = Tries::either;
    }

    // A request to leave (the window closed, Ctrl+C) while the lesson runs
    // stops it at once, a typed line included; once stopped, it ends the
    // program.
    void request_leave(InputSink& sink) {
        ++totals_.leave_requests;
        sink.take(InputEvent{InputEvent::Kind::leave});
        // With the lesson already stopped, this request ends the program, so no further key wait
        // is expected.
        if (!armed_) {
            asked_to_leave_ = true;
            expected_ = Where::unknown;
            return;
        }
        armed_ = false;
        stop_pending_ = true;
        expected_ = Where::teachers_menu;
        // key_wait() hands out a waiting plan before it looks at the screen, so what is left of
        // the line would otherwise be typed into the teacher's menu.
        plan_.clear();
        on_enter_ = nullptr;  // the line is abandoned, not stored
        if (completing_) slots_[completing_].tries = Tries::either;
    }

    // ---- pauses ---------------------------------------------------------------

    void pause(std::optional<MonotonicClock::time_point> deadline, const WaitContext& context, InputSink& sink) {
        if (!deadline) fault("a pause without an end");
        // A pause of 15000 passes is taken as the sign that the summary is showing. The check may
        // run several times in one summary, which does no harm because it changes nothing.
        if (context.pause_passes == 15000) check_summary();
        // After ten texts the stop key is still live. A finisher has a stop chance of 0, so
        // without a rate of its own this stretch would go untested for that student.
        const double p = after_ten_ ? 0.3 : stop_chance_;
        if (chance(p)) {
            // At a random pass of what is left of the pause.
            const auto left = std::max(*deadline - now_, MonotonicClock::duration::zero());
            // With 200 ms left and a draw of 0.25 the clock moves 50 ms, so the press comes inside
            // the pause and not at its end. A deadline already past leaves nothing, and the clock
            // stands still.
            now_ += std::chrono::duration_cast<MonotonicClock::duration>(
                left * std::uniform_real_distribution<double>(0, 1)(random_));
            if (armed_ && chance(0.25)) return request_leave(sink);
            press_stop(sink);
            return;
        }
        // The maximum keeps the clock from running backwards when the deadline has already passed.
        now_ = std::max(now_, *deadline);
    }

    // Row 7 of the summary counts the texts done.
    void check_summary() {
        // A text stopped during its completion may or may not be counted yet, so the row is held
        // to a range: with 3 exact and 1 either, both 3 and 4 will do.
        int exact = 0;
        int either = 0;
        for (int s = 1; s <= 20; ++s) {
            if (slots_[s].tries == Tries::exact) ++exact;
            if (slots_[s].tries == Tries::either) ++either;
        }
        const std::string row = text_at(7, 1, 30);
        if (row.rfind("STOPPED AFTER ", 0) != 0) fault("the summary does not show the count: " + row);
        // 14 is the length of "STOPPED AFTER "; atoi skips the blank that pads a one-digit count.
        const int shown = std::atoi(row.c_str() + 14);
        if (shown < exact || shown > exact + either)
            fault("the summary shows " + std::to_string(shown) + " texts done");
    }

    // ---- key waits ------------------------------------------------------------

    void key_wait(InputSink& sink) {
        // This comes before the plan and the screen are looked at, so a request to leave can also
        // fall in the middle of a line.
        if (armed_ && chance(stop_chance_ / 4)) return request_leave(sink);
        if (!plan_.empty()) {
            // Mid-line: the stop key waits for Enter, so the line goes on.
            if (chance(stop_chance_ / 4)) return press_stop(sink);
            // While a line is being typed neither the screen nor expected_ is checked; that waits
            // until the Enter has gone through.
            return start_plan(sink);
        }
        const Where now_at = where();
        if (now_at == Where::unknown) fault("a key wait on a screen the student does not know");
        if (expected_ && *expected_ != now_at) {
            fault(std::string("expected the ") + name_of(*expected_) + " screen, found the " + name_of(now_at));
        }
        // Junk keys bring the student back to the title screen several times in one lesson. The
        // two flags let only the first wait there reset the model; a later reset would wipe what
        // has been noted since.
        if (now_at == Where::title && (!started_ || title_needs_reset_)) begin_lesson();
        if (chance(stop_chance_)) {
            press_stop(sink);
            // On the screens that wait for single keys the stop flow starts
            // at once; a line entry goes on until Enter.
            const bool single_keys = now_at == Where::title || now_at == Where::directions ||
                                     now_at == Where::choosing || now_at == Where::moving;
            // Another key now would go into the stop flow. On a line entry the press is followed
            // by the first key of the line in the same wait, and a press of a dead key is followed
            // by an ordinary key on any screen.
            if (stop_pending_ && single_keys) return;
        }
        switch (now_at) {
            case Where::title: return at_title(sink);
            case Where::login: return at_login(sink);
            case Where::section: return at_section(sink);
            case Where::directions: return at_directions(sink);
            case Where::menu: return at_menu(sink);
            case Where::choosing:
            case Where::moving: return at_board(sink, now_at);
            case Where::completion: return at_completion(sink);
            case Where::teachers_menu: return at_teachers_menu(sink);
            case Where::unknown: break;
        }
    }

    // Hands over the next key of the plan; its Enter settles what the line did.
    void start_plan(InputSink& sink) {
        InputEvent event = plan_.front();
        plan_.pop_front();
        if (event.kind == InputEvent::Kind::character && event.character == 13 && on_enter_) {
            // The action is moved out and the member cleared before it runs, so no later Enter can
            // run it twice. It runs before the Enter is handed over, so expected_ already names
            // the screen that should follow. plan_ must not be empty here; plan_line() ends every
            // line with an Enter.
            auto done = std::move(on_enter_);
            on_enter_ = nullptr;
            done();
        }
        hand(sink, event);
    }

    static constexpr std::array<int, 8> junk_scan_codes{scan::up, scan::down,   scan::left, scan::right,
                                                        scan::f1, scan::f1 + 8, scan::home, scan::f12};

    // None of these may act on a screen that takes single keys. The small letters are here for
    // that reason: the model answers to 'Q', 'A', 'S' and 'Z' in capitals, and Enter (13) is left
    // out because it would pick up or put down a line.
    InputEvent junk_key() {
        static constexpr std::array<char32_t, 12> junk_characters{'q', 'a', 's', 'z', 'x',  '1',
                                                                  ' ', 27,  8,   9,   0xE9, 0x20AC};
        if (chance(0.4)) return key(pick(junk_scan_codes));
        return character(pick(junk_characters));
    }

    void at_title(InputSink& sink) {
        if (chance(0.2)) {
            expected_ = Where::title;
            // 'Z' and Enter do something on other screens but must do nothing here, so they are
            // tried as well.
            const InputEvent junk = chance(0.3) ? character(chance(0.5) ? 'Z' : 13) : junk_key();
            return hand(sink, junk);
        }
        expected_ = Where::login;
        // From this key on the score file must carry a names list and an overall line, even if the
        // lesson is stopped before a name is typed. A stop at the title leaves the count at 0, and
        // both are then expected to be empty.
        student_count_ = 1;
        hand(sink, character('S'));
    }

    // Runs at the first title wait of each lesson. The bell counts are left alone, since both run
    // on over the whole soak and are compared as totals.
    void begin_lesson() {
        if (started_) ++totals_.restarts;
        started_ = true;
        title_needs_reset_ = false;
        slots_ = {};
        completing_ = 0;
        exercise_text_ = 0;
        student_count_ = 0;
        login_.clear();
        section_.clear();
        armed_ = true;
        stop_pending_ = false;
        after_ten_ = false;
        // With the directory emptied, a score file found later must come from this lesson.
        // Everything in the directory goes, so it must belong to the student alone.
        for (const auto& entry : std::filesystem::directory_iterator(directory_)) std::filesystem::remove(entry.path());
        // How this student behaves: most stop somewhere, some do ten texts.
        static constexpr std::array<double, 4> stop_chances{0.004, 0.02, 0.08, 0.3};
        finisher_ = chance(0.08);
        // A chance of exactly 0 never comes true, because the draw is at least 0 and the test is
        // "less than". That lets a finisher go on to ten texts, while at 0.3 a lesson is soon cut
        // short.
        stop_chance_ = finisher_ ? 0.0 : pick(stop_chances);
    }

    void at_login(InputSink& sink) {
        // clang-format off
        static constexpr std::array<std::string_view, 16> names{
            "ANNA", "LEE", "TAVRIN.03", "anna", "A", "a/b", "../x", "\xc3\x89VA", "J\xc3\xbcrgen",
            "\xce\xa9\xe2\x82\xac", "ABCDEFGHIJKLMNOPQRST", "X Y", "  BEN", "\"Q,R\"", "", "   "};
        // clang-format on
        std::string typed;
        if (chance(0.5)) {
            typed = std::string(pick(names));
        } else {
            static constexpr std::string_view alphabet = "ABCXYZabcxyz019./-_ ";
            const int length = 1 + below(12);
            for (int i = 0; i < length; ++i)
                typed += alphabet[static_cast<std::size_t>(below(static_cast<int>(alphabet.size())))];
            if (chance(0.2)) typed += "\xc3\xa9";
        }
        plan_line(typed);
        // The Enter usually comes many waits later, after this method has returned, so the typed
        // text is captured by value. With a stop pending the name is kept uncut and an empty one
        // is not refused; otherwise "ABCDEFGHIJKLMNOPQRST" becomes "ABCDEFGH".
        on_enter_ = [this, typed] {
            login_ = returned_text(typed);
            if (stop_pending_) {
                expected_ = Where::teachers_menu;
                return;
            }
            if (login_.empty()) {
                // An empty name is the one entry for which a bell is due.
                ++bells_expected_;
                expected_ = Where::login;
            } else {
                login_ = first_characters(login_, 8);
                expected_ = Where::section;
            }
        };
        start_plan(sink);
    }

    void at_section(InputSink& sink) {
        static constexpr std::array<std::string_view, 6> codes{"OPA", "OPB", "OPC", "OPD", "OPE", "OPF"};
        static constexpr std::array<std::string_view, 10> others{"opa", "OPG",  "OP",      "OPA ",  "OPAB",
                                                                 "",    " OPC", "\"OPD\"", "OPE,X", "\xc3\x89"};
        const std::string typed(chance(0.6) ? pick(codes) : pick(others));
        plan_line(typed);
        on_enter_ = [this, typed] {
            // A refused entry stays in section_ until the next one replaces it, so a lesson
            // stopped in between is checked with it in the file name and the names list.
            section_ = returned_text(typed);
            if (stop_pending_) {
                expected_ = Where::teachers_menu;
                return;
            }
            // The judgement is on what returned_text() makes of the line, not on the keys typed. A
            // refused section brings the same screen back without a bell.
            const bool valid = std::find(codes.begin(), codes.end(), section_) != codes.end();
            expected_ = valid ? Where::directions : Where::section;
        };
        start_plan(sink);
    }

    void at_directions(InputSink& sink) {
        if (chance(0.2)) {
            expected_ = Where::directions;
            return hand(sink, chance(0.3) ? character('S') : junk_key());
        }
        expected_ = Where::menu;
        hand(sink, character('Z'));
    }

    // ---- the menu -------------------------------------------------------------

    // Entries that name text s, in the ways an entry may be written.
    std::string entry_for(int s) {
        // Every form must be read as s. For s = 12 they include "&HC", "&O14", "11.6", "12.4" and
        // "120E-1".
        const std::string n = std::to_string(s);
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(s));
        char octal[8];
        std::snprintf(octal, sizeof octal, "%o", static_cast<unsigned>(s));
        switch (below(12)) {
            case 0: return " " + n;
            case 1: return n + "X";
            case 2: return n + " 7";
            case 3: return std::string("&H") + hex;
            case 4: return std::string("&O") + octal;
            case 5: return std::to_string(s - 1) + ".6";
            case 6: return n + ".4";
            // Halves go to the even neighbour: "11.5" is 12, but "12.5" is 12 as well. An odd text
            // cannot be written this way and is given in plain digits.
            case 7: return s % 2 == 0 ? std::to_string(s - 1) + ".5" : n;  // 1.5 goes to 2
            case 8: return "+" + n;
            case 9: return n + "0E-1";
            case 10: return "\"" + n + "\"";
            default: return n;
        }
    }

    void at_menu(InputSink& sink) {
        // Reaching the menu shows that the completion ran to its end, so its tries are settled
        // before the rows are compared.
        resolve_completion();
        check_menu_rows();
        std::vector<int> open;
        std::vector<int> done;
        for (int s = 1; s <= 13; ++s) (slots_[s].tries == Tries::open ? open : done).push_back(s);
        if (done.size() >= 10) fault("the menu is shown with ten texts done");

        std::string typed;
        int chosen = 0;
        // Several of these sit at the edge of 1 to 13 after rounding: "0.5" goes to 0 and "13.5"
        // to 14, and neither is on offer.
        static constexpr std::array<std::string_view, 16> refused{
            "", "21", "99", "1E3", "20.4", "1E39", "0", "ABC", "0.4", "0.5", "14", "20", "13.5", "-3", "   ", ",5"};
        if (chance(0.15)) {
            typed = std::string(pick(refused));
        } else if (!done.empty() && chance(0.05)) {
            // A text already done is refused, so chosen stays 0, which stands for "back to the
            // menu" below.
            typed = std::to_string(done[static_cast<std::size_t>(below(static_cast<int>(done.size())))]);
        } else {
            // With fewer than ten of the thirteen done, at least four are open, so the draw has
            // something to choose from.
            chosen = open[static_cast<std::size_t>(below(static_cast<int>(open.size())))];
            typed = entry_for(chosen);
        }
        plan_line(typed);
        on_enter_ = [this, chosen] {
            if (stop_pending_) {
                expected_ = Where::teachers_menu;
                return;
            }
            expected_ = chosen ? Where::choosing : Where::menu;
            exercise_text_ = chosen;
            // Makes the first board wait copy the new text's lines; otherwise the student would go
            // on with the board of the text before.
            exercise_started_ = false;
        };
        start_plan(sink);
    }

    // Each row of the menu shows the tries of its slot (slot 20's row carries
    // the prompt).
    void check_menu_rows() const {
        for (int s = 1; s <= 19; ++s) {
            // Slot s stands on row s + 1, with its count from column 50. An open slot must show 0.
            const std::string shown = text_at(s + 1, 50, 6);
            const int count = std::atoi(shown.c_str());
            const int wanted = slots_[s].tries == Tries::open ? 0 : slots_[s].count;
            if (count != wanted) {
                fault("the menu shows " + std::to_string(count) + " tries for text " + std::to_string(s) +
                      ", the student counted " + std::to_string(wanted));
            }
        }
    }

    // A completion the stop key did not cut short counts exactly.
    void resolve_completion() {
        // A text marked either stays so, since both outcomes remain possible until the file is
        // read. Clearing completing_ keeps a later stop from casting doubt on a finished text.
        if (completing_ && slots_[completing_].tries != Tries::either) slots_[completing_].tries = Tries::exact;
        completing_ = 0;
    }

    // ---- the exercise ---------------------------------------------------------

    void start_exercise() {
        exercise_started_ = true;
        if (lesson_.board.current_text != exercise_text_) {
            fault("text " + std::to_string(lesson_.board.current_text) + " started, the student chose " +
                  std::to_string(exercise_text_));
        }
        // The lines are copied once, at the start. From then on the student moves its own copy, so
        // check_board() compares two separate accounts of the same keys. Index 0 is unused, as in
        // the lesson's own numbering.
        for (int p = 1; p <= 10; ++p) board_[p] = lesson_.board.work_lines[p];
        for (int p = 1; p <= 10; ++p) correct_[p] = lesson_.board.correct_lines[p];
        bar_ = 1;
        turns_ = 0;
        moving_ = false;
        if (std::equal(board_.begin() + 1, board_.end(), correct_.begin() + 1)) fault("a text starts in order");
    }

    // The student's board against the program's and the screen.
    void check_board(Where now_at) const {
        if ((now_at == Where::moving) != moving_) fault("the board is in the other mode");
        if (lesson_.board.bar_position != bar_) fault("the bar stands elsewhere");
        if (lesson_.board.turn_count != turns_) {
            fault("the program counts " + std::to_string(lesson_.board.turn_count) + " turns, the student " +
                  std::to_string(turns_));
        }
        for (int p = 1; p <= 10; ++p) {
            const std::string& line = board_[p];
            if (lesson_.board.work_lines[p] != line) fault("a work line moved unseen");
            // Position p is on screen row p + 2 from column 22. text_at() turns anything outside
            // ASCII into '?', so the lines must be plain ASCII to match.
            if (text_at(p + 2, 22, static_cast<int>(line.size())) != line) fault("the screen shows another line");
        }
    }

    // Positions count from 1, and a line that is not found gives 11. The ten lines are taken to be
    // different from one another.
    int correct_position(const std::string& line) const {
        return static_cast<int>(std::find(correct_.begin() + 1, correct_.end(), line) - correct_.begin());
    }

    // The key that brings the board nearer the right order.
    char32_t helpful_key() const {
        if (moving_) {
            const int home = correct_position(board_[bar_]);
            return home < bar_ ? 'Q' : home > bar_ ? 'A' : 13;
        }
        int wrong = 1;
        while (wrong <= 10 && board_[wrong] == correct_[wrong]) ++wrong;
        if (wrong > 10) return 13;  // all in order: choose any line, then check
        const int from =
            static_cast<int>(std::find(board_.begin() + 1, board_.end(), correct_[wrong]) - board_.begin());
        return from < bar_ ? 'Q' : from > bar_ ? 'A' : 13;
    }

    void at_board(InputSink& sink, Where now_at) {
        if (!exercise_started_) start_exercise();
        check_board(now_at);
        InputEvent event = character(helpful_key());
        // Wrong steps are made now and then. apply() follows them too, so the next helpful key
        // starts from the board as it then stands and the text still gets done.
        if (chance(0.04)) {
            event = junk_key();
        } else if (chance(0.05)) {
            event = character(chance(0.5) ? 'Q' : 'A');
        } else if (moving_ && chance(0.03)) {
            event = character(13);  // a check before the line is in place
        }
        apply(event);
        // apply() sets completion when the last line falls into place, and that must not be
        // overwritten here.
        if (expected_ != Where::completion) expected_ = moving_ ? Where::moving : Where::choosing;
        hand(sink, event);
    }

    void apply(const InputEvent& event) {
        // Arrow and function keys change nothing on the board.
        if (event.kind != InputEvent::Kind::character) return;
        const char32_t c = event.character;
        // 'Q' at position 1 and 'A' at position 10 fail these tests and do nothing, so the bar
        // stays within 1 to 10. The swap comes before the bar moves because it needs the old
        // position.
        if (c == 'Q' && bar_ > 1) {
            if (moving_) std::swap(board_[bar_], board_[bar_ - 1]);
            --bar_;
        } else if (c == 'A' && bar_ < 10) {
            if (moving_) std::swap(board_[bar_], board_[bar_ + 1]);
            ++bar_;
        } else if (c == 13 && !moving_) {
            // A turn counts when a line is picked up, not when it is put down, so taking a line
            // and dropping it in the same place costs one as well.
            ++turns_;
            moving_ = true;
        } else if (c == 13) {
            moving_ = false;
            if (std::equal(board_.begin() + 1, board_.end(), correct_.begin() + 1)) {
                completing_ = exercise_text_;
                // Noted as exact before the Enter is handed over; a stop during the completion
                // then turns it into either.
                slots_[completing_] = {Tries::exact, turns_};
                exercise_text_ = 0;
                ++totals_.texts_completed;
                expected_ = Where::completion;
            } else {
                ++totals_.wrong_checks;
            }
        }
    }

    void at_completion(InputSink& sink) {
        static constexpr std::array<std::string_view, 6> entries{"", "", "5", "ABC", "1E39", "-&H7F,3"};
        // The answer has no bearing on what follows; odd entries are typed to show that the
        // program takes them without harm.
        plan_line(std::string(pick(entries)));
        on_enter_ = [this] {
            int done = 0;
            // The text just completed is already in its slot, so after nine earlier ones this
            // gives ten.
            for (int s = 1; s <= 20; ++s) done += slots_[s].tries != Tries::open ? 1 : 0;
            if (stop_pending_) {
                expected_ = Where::teachers_menu;
            } else if (done >= 10) {
                expected_ = Where::teachers_menu;  // the menu goes straight to the summary
                // The stop key is not disarmed here, so pause() and the teacher's menu may still
                // press it.
                after_ten_ = true;
                ++totals_.ten_text_lessons;
            } else {
                expected_ = Where::menu;
            }
        };
        start_plan(sink);
    }

    // ---- the teacher ----------------------------------------------------------

    void at_teachers_menu(InputSink& sink) {
        resolve_completion();
        exercise_text_ = 0;
        stop_pending_ = false;  // the stop flow has run
        // Each return to this menu repeats the check, so a file saved again with "4" must agree
        // with the student's count just as the first did.
        check_score_file();
        if (tones_ != bells_expected_) {
            fault(std::to_string(tones_) + " bells rang, " + std::to_string(bells_expected_) + " were due");
        }
        static constexpr std::array<std::string_view, 4> again{"3", " 3", "\"3\"", "3,4"};
        static constexpr std::array<std::string_view, 3> save{"4", " 4", "4,1"};
        static constexpr std::array<std::string_view, 7> other{"", "2", "x", "1 ", "31", "4 ", "\"1 \""};
        std::string typed;
        Where next = Where::teachers_menu;
        if (totals_.restarts >= restarts_wanted_) {
            // While the stop key is armed, a request to leave would stop the lesson rather than
            // end the program, so this way out needs a dead key.
            if (!armed_ && chance(0.5)) return request_leave(sink);  // the window closed: the end
            typed = "1";
            next = Where::unknown;
        } else if (chance(0.25)) {
            typed = std::string(pick(save));
        } else if (chance(0.15)) {
            typed = std::string(pick(other));
        } else {
            typed = std::string(pick(again));
            next = Where::title;
        }
        // A stop key still armed after ten texts may come while the choice is
        // typed: then the choice is stored, not carried out.
        if (after_ten_ && chance(0.2)) plan_.push_back(InputEvent{InputEvent::Kind::stop_key});
        plan_line(typed);
        on_enter_ = [this, next] {
            if (stop_pending_) {
                expected_ = Where::teachers_menu;
                return;
            }
            expected_ = next;
            if (next == Where::title) title_needs_reset_ = true;
            if (next == Where::unknown) asked_to_leave_ = true;
        };
        // The planned stop key is handed over by press_stop, not as a key.
        if (plan_.front().kind == InputEvent::Kind::stop_key) {
            // The typed choice stays in the plan and follows at the next waits. If the press took
            // effect, stop_pending_ makes its Enter lead back to this menu.
            plan_.pop_front();
            press_stop(sink);
            return;
        }
        start_plan(sink);
    }

    // The last character of the section and the first five of the login name: ANNA of OPB gives
    // "!BANNA.QX1", and a lesson nobody signed in to gives "!.QX1".
    std::string expected_file_name() const {
        const auto section_chars = characters_of(section_);
        std::string name = "!";
        if (!section_chars.empty()) name += section_chars.back();
        name += first_characters(login_, 5);
        name += ".QX1";
        return name;
    }

    // The name as built stands inside the file; only the name on disk is changed. "!Aa/b.QX1"
    // becomes "!AA_B.QX1". Letters outside ASCII keep their bytes.
    static std::string disk_name(std::string name) {
        for (char& ch : name) {
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            if (ch == '/') ch = '_';
        }
        return name;
    }

    void check_score_file() {
        ++totals_.saves_checked;
        const std::string built = expected_file_name();
        const std::filesystem::path path = directory_ / disk_name(built);
        std::ifstream file(path, std::ios::binary);
        if (!file) fault("no score file " + path.filename().string());
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};

        std::vector<std::string> lines;
        for (std::size_t start = 0; start < bytes.size();) {
            const std::size_t end = bytes.find("\r\n", start);
            if (end == std::string::npos) fault("the score file does not end with a line end");
            lines.push_back(bytes.substr(start, end - start));
            start = end + 2;
        }
        if (lines.size() != 22) fault("the score file has " + std::to_string(lines.size()) + " lines");
        if (lines[0].rfind(built, 0) != 0) fault("line 1 does not begin with the name: " + lines[0]);
        const std::string names_list = student_count_ ? login_ + section_ : "";
        // The length is compared first because the subtraction is unsigned and would wrap on a
        // line shorter than the list.
        if (lines[0].size() < names_list.size() || lines[0].substr(lines[0].size() - names_list.size()) != names_list) {
            fault("line 1 does not end with the names list: " + lines[0]);
        }

        long sum = 0;
        std::array<int, 21> tries_in_file{};
        for (int s = 1; s <= 20; ++s) {
            const std::string& line = lines[static_cast<std::size_t>(s + 1)];
            const std::size_t dash = line.find(" - ");
            if (dash == std::string::npos) fault("line " + std::to_string(s + 2) + " has no dash: " + line);
            const std::string result = line.substr(dash + 3);
            int tries = 0;
            // A text that was not done may end right after the dash, which counts as 0 tries.
            if (!result.empty()) {
                const std::string prefix = " " + std::to_string(s) + ". # OF TRIES TO COMPLETE ORDER:   ";
                if (result.rfind(prefix, 0) != 0) fault("line " + std::to_string(s + 2) + " reads: " + line);
                tries = std::atoi(result.c_str() + prefix.size());
            }
            const Slot& slot = slots_[s];
            const bool agrees = slot.tries == Tries::open    ? tries == 0
                                : slot.tries == Tries::exact ? tries == slot.count
                                                             : tries == 0 || tries == slot.count;
            if (!agrees) {
                fault("text " + std::to_string(s) + " has " + std::to_string(tries) +
                      " tries in the file; the student counted " + std::to_string(slot.count) +
                      (slot.tries == Tries::open ? " and did not finish it" : ""));
            }
            // The sum uses the tries found in the file, not the student's count, so the overall
            // line must fit whichever of the two values an either slot was saved with.
            sum += tries;
            tries_in_file[static_cast<std::size_t>(s)] = tries;
        }
        const std::string overall =
            student_count_ ? "OVERALL SCORES FOR " + login_ + ":  " + std::to_string(sum) : std::string();
        if (lines[1] != overall) fault("line 2 reads '" + lines[1] + "', not '" + overall + "'");
        read_back(bytes, tries_in_file, sum);
    }

    // The class report's reader must take every file the lesson writes, and
    // find in it what the student did.
    void read_back(const std::string& bytes, const std::array<int, 21>& tries, long sum) {
        // The reader is compared with the numbers just parsed from the same bytes, so a difference
        // here lies in the reading and not in the lesson. Without a sign-in the names and score
        // are not compared, but the tries still are.
        const ScoreFileReading reading = read_score_file(bytes);
        if (const auto* problem = std::get_if<ReadProblem>(&reading)) {
            fault("the score file does not read back: " + problem->message());
        }
        const StudentScores& read = std::get<StudentScores>(reading);
        const bool signed_in = student_count_ > 0;
        if (read.signed_in != signed_in ||
            (signed_in && (read.login_name != login_ || read.section_code != section_ || read.score != sum))) {
            fault("the score file reads back as '" + read.login_name + "' of '" + read.section_code + "' with " +
                  std::to_string(read.score));
        }
        for (int s = 1; s <= 20; ++s) {
            if (read.tries[s] != tries[static_cast<std::size_t>(s)]) {
                fault("text " + std::to_string(s) + " reads back with " + std::to_string(read.tries[s]) + " tries");
            }
        }
    }

    const Lesson& lesson_;
    const std::filesystem::path directory_;
    std::mt19937_64 random_;
    const std::uint64_t seed_;
    const long restarts_wanted_;
    // Points at the screen last presented, which must stay alive between waits; it is null until
    // the first one.
    const Screen* screen_ = nullptr;
    MonotonicClock::time_point now_{};
    Totals totals_;
    int tones_ = 0;
    int bells_expected_ = 0;
    bool asked_to_leave_ = false;

    // Keys still to type on this screen, and what the Enter at their end does.
    std::deque<InputEvent> plan_;
    std::function<void()> on_enter_;
    std::optional<Where> expected_ = Where::title;

    // The student's model of the lesson.
    bool started_ = false;
    bool title_needs_reset_ = false;
    bool finisher_ = false;
    double stop_chance_ = 0;
    bool armed_ = true;
    // Set by a stop that took effect and cleared at the teacher's menu. In between, the Enter of a
    // line leads there whatever was typed.
    bool stop_pending_ = false;
    bool after_ten_ = false;
    int student_count_ = 0;
    std::string login_;
    std::string section_;
    // Slots 1 to 20 are used; 0 stands for "no text" in completing_ and exercise_text_.
    std::array<Slot, 21> slots_{};
    int completing_ = 0;     // the text whose completion is under way
    int exercise_text_ = 0;  // the text chosen, until it is completed
    bool exercise_started_ = false;
    std::array<std::string, 11> board_{};
    std::array<std::string, 11> correct_{};
    int bar_ = 1;
    int turns_ = 0;
    bool moving_ = false;
};

}  // namespace korvela::soak
