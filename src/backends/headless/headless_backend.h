#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "console/backend.h"

// A back-end with no display: input comes from a script, the clock is fixed
// and pauses take no real time.  Program tests and benchmarks run on it.

namespace korvela {

// Thrown when the program waits for a key and the script has nothing left
// to give (or waits at a gate that can never open).
struct ScriptExhausted {};

class HeadlessBackend : public Backend {
public:
    using Gate = std::function<bool(const Screen&, const WaitContext&)>;
    using Action = std::function<void()>;

    HeadlessBackend();

    // Script: each typed character or key is handed over at a key wait (not
    // during a pause), one per wait; a stop key or leave request is handed
    // over at any wait, together with whatever input follows it directly.
    void type(std::string_view utf8_text);
    void press_key(int scan_code);
    void press_stop_key();
    void request_leave();
    // Later items wait until the gate opens at some wait of the program.
    void when(Gate gate);
    // Later items wait for the pause of `passes` passes, and then until
    // `after` of its passes have gone by.
    void when_pause(long passes, long after = 0);
    // Runs at the first wait after the items before it were handed over.
    void then(Action action);
    bool script_done() const { return script_.empty(); }

    void set_local_time(const LocalTime& time) { local_time_ = time; }

    // What the program did.
    int tones() const { return tones_; }
    bool restored() const { return restored_; }
    const std::string& reports() const { return reports_; }
    MonotonicClock::duration elapsed() const { return now_ - MonotonicClock::time_point{}; }

    // Backend
    void present(const Screen& screen) override;
    void wait_for_input(std::optional<MonotonicClock::time_point> deadline, const WaitContext& context,
                        InputSink& sink) override;
    void queue_tone(int frequency_hz, std::chrono::milliseconds length) override;
    void drain_tones() override {}
    void restore_display() override { restored_ = true; }
    void report_after_restore(const char* line) override;
    MonotonicClock::time_point now() override { return now_; }
    LocalTime local_time() override { return local_time_; }

private:
    struct Item {
        enum class Kind { input, gate, pause_gate, action };
        Kind kind = Kind::input;
        InputEvent event{InputEvent::Kind::character};
        Gate gate;
        long passes = 0;
        long after = 0;
        Action action;
    };

    std::deque<Item> script_;
    const Screen* presented_ = nullptr;
    MonotonicClock::time_point now_{};
    LocalTime local_time_;
    int tones_ = 0;
    bool restored_ = false;
    std::string reports_;
};

}  // namespace korvela
