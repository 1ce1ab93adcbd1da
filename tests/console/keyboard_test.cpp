// poll_key, key texts and the stop key with its stop points.

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/control.h"
#include "console/key_text.h"
#include "support/harness.h"

namespace korvela {
namespace {

using testing::Harness;

// Drives the console with scripted keys and pauses on a simulated clock, and checks what poll_key
// returns and when the stop key, F10, interrupts. The stop key goes from unarmed to armed to
// fired, and reset_for_start takes it back to unarmed. An armed press is thrown as StopKeyFired at
// a stop point, carrying the number given to arm_stop_key; a press made during a line entry or a
// save waits until that work is done.
constexpr int handler = 7;

// Built from a list of two characters, since a C string would end at the leading zero byte. F10,
// scan code 68, gives the bytes 0 and 68.
std::string key_code(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

TEST(PollKey, WithNothingPressedGivesTheEmptyTextAtOnce) {
    Harness h;
    EXPECT_EQ(h.console().poll_key(), "");
    EXPECT_EQ(h.console().poll_key(), "");
    // Polling must not wait, so the clock has not moved.
    EXPECT_EQ(h.backend().elapsed(), MonotonicClock::duration::zero());
}

TEST(PollKey, KeysTypedDuringAPauseComeBackOnePerCallInOrder) {
    Harness h;
    h.type("AB");
    h.console().busy_pause(100);
    EXPECT_EQ(h.console().poll_key(), "A");
    EXPECT_EQ(h.console().poll_key(), "B");
    EXPECT_EQ(h.console().poll_key(), "");
}

TEST(PollKey, ReportsEveryKeyAsItsKeyText) {
    struct Case {
        int scan_code;  // 0: a typed character
        std::string typed;
        std::string key_text;
    };
    const Case cases[] = {
        {0, "a", "a"},          {0, "S", "S"},   {0, "\r", "\r"},
        {0, "\x1b", "\x1b"},    {0, "\b", "\b"}, {0, "\xC3\xA9", "\xC3\xA9"},
        {59, "", key_code(59)},  // F1
        {67, "", key_code(67)},  // F9
        {72, "", key_code(72)},  // up
        {75, "", key_code(75)},  // left
        {77, "", key_code(77)},  // right
        {80, "", key_code(80)},  // down
    };
    for (const Case& c : cases) {
        Harness h;
        if (c.scan_code) {
            h.key(c.scan_code);
        } else {
            h.type(c.typed);
        }
        EXPECT_EQ(h.console().poll_key(), c.key_text) << c.scan_code << " " << c.typed;
        // One key gives exactly one text: the two bytes of \xC3\xA9 come back together and leave
        // nothing for a second call.
        EXPECT_EQ(h.console().poll_key(), "");
    }
}

TEST(StopKey, UnarmedItIsAnOrdinaryKey) {
    Harness h;
    h.f10();
    EXPECT_EQ(h.console().poll_key(), key_code(68));
    EXPECT_EQ(h.console().stop_key_state(), StopKey::State::unarmed);
}

TEST(StopKey, ArmedItRunsTheHandlerOnceAndThenIsDead) {
    Harness h;
    h.console().arm_stop_key(handler);
    h.f10();
    try {
        h.console().poll_key();
        // Reached only if poll_key returns normally, so a missing throw cannot pass unnoticed.
        FAIL() << "the stop key was not taken";
    } catch (const StopKeyFired& fired) {
        EXPECT_EQ(fired.handler, handler);
    }
    EXPECT_EQ(h.console().stop_key_state(), StopKey::State::fired);

    // Fired, the key is ignored and never reaches the type-ahead.
    h.f10();
    h.type("A");
    // The F10 typed ahead of the A is dropped, so the first poll already gives the A.
    EXPECT_EQ(h.console().poll_key(), "A");
    h.f10();
    EXPECT_EQ(h.console().poll_key(), "");
    h.console().busy_pause(1000);
    EXPECT_EQ(h.console().stop_key_state(), StopKey::State::fired);
}

TEST(StopKey, EveryPassOfAPauseIsAStopPoint) {
    // The first, second, eleventh and last of the 1000 passes, which are counted from 0.
    for (const long pass : {0L, 1L, 10L, 999L}) {
        Harness h;
        h.console().arm_stop_key(handler);
        h.when_pause(1000, pass).f10();
        EXPECT_THROW(h.console().busy_pause(1000), StopKeyFired) << pass;
        // The pause ends in the pass where the press arrives: pressed at pass 10, it has used ten
        // passes of time.
        EXPECT_EQ(h.backend().elapsed(), pass * pause_pass) << pass;
    }
}

TEST(StopKey, TwicePressedDuringOnePauseRunsTheHandlerOnce) {
    Harness h;
    h.console().arm_stop_key(handler);
    h.when_pause(1000, 10).f10().f10();
    int runs = 0;
    try {
        h.console().busy_pause(1000);
    } catch (const StopKeyFired&) {
        ++runs;
    }
    // The handler's own pause is not cut short by a later press.
    h.when_pause(1000, 500).f10();
    h.console().busy_pause(1000);
    EXPECT_EQ(runs, 1);
    // The first pause is cut after 10 passes and the second runs its full 1000, which makes 1010.
    EXPECT_EQ(h.backend().elapsed(), 1010 * pause_pass);
}

TEST(StopKey, DuringALineEntryIsTakenRightAfterTheLineIsStored) {
    Harness h;
    h.console().arm_stop_key(handler);
    bool typing_went_on = false;
    // Looks at the row after CD is typed but before RETURN, to show that the press in the middle
    // did not end the entry.
    h.type("AB").f10().type("CD").then([&](Harness& s) { typing_went_on = s.row(13) == "? ABCD#"; }).type("\r");
    // Starts with another text, so finding ABCD later proves the line was stored before the
    // exception left the call.
    std::string slot = "before";
    h.console().move_to(13, 1);
    EXPECT_THROW(h.console().input_line_into(slot, ""), StopKeyFired);
    EXPECT_TRUE(typing_went_on);
    EXPECT_EQ(slot, "ABCD");
    EXPECT_EQ(h.row(13), "? ABCD");
    EXPECT_EQ(h.screen().cursor, (Cell{14, 1}));

    // input_line itself hands the line back; the next stop point takes the press.
    Harness plain;
    plain.console().arm_stop_key(handler);
    plain.type("A").f10().type("B\r");
    EXPECT_EQ(plain.console().input_line(""), "AB");
    EXPECT_THROW(plain.console().new_line(), StopKeyFired);
}

TEST(StopKey, IsNotTakenWhileAScoreFileIsSaved) {
    Harness h;
    Console& c = h.console();
    c.arm_stop_key(handler);
    const std::string bytes = c.today_text() + "    " + c.time_text() + "\r\n";
    h.f10();
    // The save is one call with the whole file, and no console call: nothing
    // in it stops, and the press waits for the next stop point.
    EXPECT_TRUE(h.records().save(c, "!X.QX1", bytes, [](std::string_view, const std::optional<std::string>&) {
        return Standing{Standing::Kind::free, {}};
    }));
    EXPECT_EQ(h.score_file("!X.QX1"), "03-21-1997    10:15:00\r\n");
    EXPECT_THROW(c.poll_key(), StopKeyFired);
}

TEST(StopKey, ResetForgetsAPendingPressAndTheHandler) {
    Harness h;
    Console& c = h.console();
    c.arm_stop_key(handler);
    h.type("A").f10().type("\r");
    EXPECT_EQ(c.input_line(""), "A");  // a press now waits for the next stop point
    c.reset_for_start();
    EXPECT_EQ(c.stop_key_state(), StopKey::State::unarmed);
    // A different number from the first, so the catch below can tell the new handler from the
    // forgotten one.
    c.arm_stop_key(handler + 1);
    c.print_text("X");
    // A stop point: had the old press survived the reset, it would fire here and the state would
    // no longer be armed.
    c.busy_pause(100);
    EXPECT_EQ(c.stop_key_state(), StopKey::State::armed);

    h.f10();
    try {
        c.poll_key();
        FAIL() << "the re-armed key was not taken";
    } catch (const StopKeyFired& fired) {
        EXPECT_EQ(fired.handler, handler + 1);
    }
}

// After firing the key is dead, so getting its key text back shows that the reset returned it to
// unarmed and not merely left it ignored.
TEST(StopKey, ResetAfterFiringMakesAnF10AnOrdinaryKeyUntilArmed) {
    Harness h;
    Console& c = h.console();
    c.arm_stop_key(handler);
    h.f10();
    EXPECT_THROW(c.poll_key(), StopKeyFired);
    c.reset_for_start();
    h.f10();
    EXPECT_EQ(c.poll_key(), key_code(68));
}

}  // namespace
}  // namespace korvela
