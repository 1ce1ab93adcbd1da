#include "backends/web/browser_backend.h"

#include <emscripten.h>

#include <string>

#include "backends/web/announcer.h"
#include "backends/web/screen_image.h"

// The page's side of these calls is in its scripts (src/backends/web/page/), as
// window.korvela.

// clang-format off
EM_JS(void, korvela_paint, (const void* rgba, int first_row, int last_row), {
    korvela.paint(rgba, first_row, last_row);
});
EM_JS(void, korvela_announce, (const char* text), {
    korvela.announce(UTF8ToString(text));
});
// The oldest key that came in: kind << 24 | value, or -1 when none did.
EM_JS(int, korvela_next_input, (), {
    return korvela.nextInput();
});
// Suspends the program until a key comes in or `ms` (-1: no limit) pass.
EM_JS(void, korvela_wait_for_input, (double ms), {
    return Asyncify.handleSleep(function(wake_up) { korvela.waitForInput(ms, wake_up); });
});
EM_JS(void, korvela_tone, (int frequency_hz, int ms), {
    korvela.tone(frequency_hz, ms);
});
EM_JS(double, korvela_tones_left_ms, (), {
    return korvela.tonesLeftMs();
});
EM_JS(void, korvela_set_stop_key_armed, (int armed), {
    korvela.setStopKeyArmed(armed !== 0);
});
EM_JS(void, korvela_report, (const char* line), {
    korvela.report(UTF8ToString(line));
});
EM_JS(void, korvela_clear_canvas, (), {
    korvela.clearCanvas();
});
EM_JS(void, korvela_program_ended, (int status), {
    korvela.programEnded(status);
});
// clang-format on

namespace korvela {

namespace {

enum InputKind { character_input = 1, key_input = 2, stop_input = 3 };

class BrowserBackend;
const BrowserBackend* the_backend = nullptr;  // for the page's call to read the screen again

class BrowserBackend : public Backend {
public:
    BrowserBackend() { the_backend = this; }
    ~BrowserBackend() override {
        if (the_backend == this) the_backend = nullptr;
    }

    std::string whole_screen() const { return announcer_.whole_screen(); }

    void present(const Screen& screen) override {
        if (const auto rows = image_.update(screen)) korvela_paint(image_.rgba(), rows->first, rows->last);
        for (const std::string& said : announcer_.update(screen)) {
            korvela_announce(said.c_str());
            unanswered_ = false;
        }
    }

    void wait_for_input(std::optional<MonotonicClock::time_point> deadline, const WaitContext& context,
                        InputSink& sink) override {
        if (context.stop_key_armed != stop_key_armed_) korvela_set_stop_key_armed(context.stop_key_armed ? 1 : 0);
        stop_key_armed_ = context.stop_key_armed;
        // A key that changed nothing on the screen (an entry refused or left
        // empty, the bar at the board's top or bottom, a menu shown again
        // as it was) would leave a screen reader silent: where the program
        // waits for the next key, what stands there is said again.  Only
        // keys it waited for count: not those typed ahead through a pause.
        if (unanswered_ && !deadline) {
            unanswered_ = false;
            korvela_announce(announcer_.again().c_str());
        }
        for (;;) {
            bool handed_over = false;
            for (int input = korvela_next_input(); input >= 0; input = korvela_next_input()) {
                if (!deadline) note_unanswered(input);
                hand_over(input, sink);
                handed_over = true;
            }
            if (handed_over) return;
            double ms = -1;
            if (deadline) {
                const auto left = *deadline - now();
                if (left <= MonotonicClock::duration::zero()) return;
                ms = std::chrono::duration<double, std::milli>(left).count();
            }
            korvela_wait_for_input(ms);
            if (deadline && now() >= *deadline) {
                // One last look, so a key that came with the deadline is not late.
                for (int input = korvela_next_input(); input >= 0; input = korvela_next_input()) hand_over(input, sink);
                return;
            }
        }
    }

    void queue_tone(int frequency_hz, std::chrono::milliseconds length) override {
        korvela_tone(frequency_hz, static_cast<int>(length.count()));
    }

    void drain_tones() override {
        const double left = korvela_tones_left_ms();
        if (left > 0) sleep_for(left);
    }

    void restore_display() override {
        korvela_set_stop_key_armed(0);
        korvela_clear_canvas();
    }

    void report_after_restore(const char* line) override { korvela_report(line); }

private:
    // Keys that come meanwhile wake the wait but stay queued.
    static void sleep_for(double ms) {
        const auto until = MonotonicClock::now() + std::chrono::duration<double, std::milli>(ms);
        while (MonotonicClock::now() < until) {
            korvela_wait_for_input(std::chrono::duration<double, std::milli>(until - MonotonicClock::now()).count());
        }
    }

    // Enter, and any key at the board, is to be answered by something said.
    void note_unanswered(int input) {
        const int kind = input >> 24;
        if ((kind == character_input && (input & 0xFFFFFF) == '\r') || (kind != stop_input && announcer_.at_board())) {
            unanswered_ = true;
        }
    }

    void hand_over(int input, InputSink& sink) {
        const int kind = input >> 24;
        const int value = input & 0xFFFFFF;
        if (kind == character_input) {
            sink.take({InputEvent::Kind::character, static_cast<char32_t>(value), 0});
        } else if (kind == key_input) {
            sink.take({InputEvent::Kind::key, 0, value});
        } else if (kind == stop_input) {
            sink.take({InputEvent::Kind::stop_key, 0, 0});
        }
    }

    ScreenImage image_;
    Announcer announcer_;
    bool stop_key_armed_ = false;  // as the page was last told
    bool unanswered_ = false;      // a key came that nothing has been said for yet
};

}  // namespace

std::unique_ptr<Backend> make_browser_backend() { return std::make_unique<BrowserBackend>(); }

void announce_program_end(int status) { korvela_program_ended(status); }

}  // namespace korvela

// The page's key for reading the screen again (one the lesson ignores):
// the whole screen is said, in order, and the lesson never sees the key.
extern "C" EMSCRIPTEN_KEEPALIVE void korvela_read_screen_again() {
    if (korvela::the_backend) korvela_announce(korvela::the_backend->whole_screen().c_str());
}
