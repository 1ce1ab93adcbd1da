/*
 * Plays a queue of scripted items against the program's waits, on a clock that moves only when a
 * wait moves it. The script calls append items, and wait_for_input consumes them from the front,
 * stopping at the first one that the current wait can't satisfy. Order in the queue is therefore
 * order in the run: a closed gate holds back everything behind it.
 */
#include "backends/headless/headless_backend.h"

#include "console/pause.h"
#include "console/utf8.h"

namespace korvela {

// The local time is fixed and separate from now_, so pauses don't advance it.
HeadlessBackend::HeadlessBackend() { local_time_ = LocalTime{1997, 3, 21, 10, 15, 0, 0}; }

void HeadlessBackend::type(std::string_view utf8_text) {
    // utf8::next moves pos past the character it decodes, so each character becomes an item of its
    // own.
    for (std::size_t pos = 0; pos < utf8_text.size();) {
        Item item;
        item.kind = Item::Kind::input;
        item.event = {InputEvent::Kind::character, utf8::next(utf8_text, pos)};
        script_.push_back(std::move(item));
    }
}

void HeadlessBackend::press_key(int scan_code) {
    Item item;
    item.kind = Item::Kind::input;
    item.event = {InputEvent::Kind::key, 0, scan_code};
    script_.push_back(std::move(item));
}

void HeadlessBackend::press_stop_key() {
    Item item;
    item.kind = Item::Kind::input;
    item.event = {InputEvent::Kind::stop_key};
    script_.push_back(std::move(item));
}

void HeadlessBackend::request_leave() {
    Item item;
    item.kind = Item::Kind::input;
    item.event = {InputEvent::Kind::leave};
    script_.push_back(std::move(item));
}

void HeadlessBackend::when(Gate gate) {
    Item item;
    item.kind = Item::Kind::gate;
    item.gate = std::move(gate);
    script_.push_back(std::move(item));
}

void HeadlessBackend::when_pause(long passes, long after) {
    Item item;
    item.kind = Item::Kind::pause_gate;
    item.passes = passes;
    item.after = after;
    script_.push_back(std::move(item));
}

void HeadlessBackend::then(Action action) {
    Item item;
    item.kind = Item::Kind::action;
    item.action = std::move(action);
    script_.push_back(std::move(item));
}

// Keeps a pointer, not a copy: gates see the screen as it is at the time of the wait, and it must
// outlive those waits.
void HeadlessBackend::present(const Screen& screen) { presented_ = &screen; }

void HeadlessBackend::queue_tone(int, std::chrono::milliseconds) { ++tones_; }

void HeadlessBackend::report_after_restore(const char* line) {
    reports_ += line;
    reports_ += '\n';
}

void HeadlessBackend::wait_for_input(std::optional<MonotonicClock::time_point> deadline, const WaitContext& context,
                                     InputSink& sink) {
    static const Screen blank;
    const Screen& screen = presented_ ? *presented_ : blank;
    bool handed_over = false;
    while (!script_.empty()) {
        Item& item = script_.front();
        if (item.kind == Item::Kind::gate) {
            // A closed gate stays at the front and is asked again at the next wait.
            if (!item.gate(screen, context)) break;
            script_.pop_front();
        } else if (item.kind == Item::Kind::pause_gate) {
            if (context.reason != WaitContext::Reason::pause || context.pause_passes != item.passes || !deadline) break;
            // Counts back from the deadline to where the pause began. With passes 5 and after 2,
            // the moment is three passes before the deadline.
            const auto start = *deadline - item.passes * pause_pass;
            const auto moment = start + item.after * pause_pass;
            // The clock never runs backwards, even if it is already past that moment.
            if (now_ < moment) now_ = moment;
            script_.pop_front();
        } else if (item.kind == Item::Kind::action) {
            // Taken off the queue before it runs, so the action sees a script without itself and
            // may append more items.
            Action action = std::move(item.action);
            script_.pop_front();
            action();
        } else {
            // A copy, because pop_front destroys the item that it comes from.
            const InputEvent event = item.event;
            const bool is_press = event.kind == InputEvent::Kind::character || event.kind == InputEvent::Kind::key;
            // A student types when the program waits for keys, not during
            // its pauses; the stop key may come at any moment.
            if (is_press && context.reason == WaitContext::Reason::pause) break;
            script_.pop_front();
            sink.take(event);
            handed_over = true;
            if (is_press) break;  // one key per wait, so later items see its effect
        }
    }
    // Input ends the wait early, with the clock left where it is. Gates and actions alone don't
    // count, so such a wait runs on to its deadline.
    if (handed_over) return;
    if (!deadline) throw ScriptExhausted{};
    if (now_ < *deadline) now_ = *deadline;
}

}  // namespace korvela
