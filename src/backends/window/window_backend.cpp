#include "backends/window/window_backend.h"

#include <SDL.h>

#include <poll.h>

#include <algorithm>
#include <climits>

#include "backends/window/display_loss.h"
#include "backends/window/display_wait.h"
#include "backends/window/frame_pacer.h"
#include "backends/window/key_mapping.h"
#include "backends/window/leave_signals.h"
#include "backends/window/tone_player.h"
#include "backends/window/window_view.h"

namespace korvela {

namespace {

class WindowBackend final : public Backend {
public:
    explicit WindowBackend(std::unique_ptr<WindowView> view)
        : view_(std::move(view)),
          pacer_(refresh_interval(view_->refresh_hz())),
          signals_(std::make_unique<LeaveSignals>()) {
        watch_window_connection(view_->window());
    }

    ~WindowBackend() override { restore_display(); }

    void present(const Screen& screen) override {
        if (!view_) return;
        held_ = screen;
        frame_held_ = true;
        show_if_ready(MonotonicClock::now());
    }

    void wait_for_input(std::optional<MonotonicClock::time_point> deadline, const WaitContext&,
                        InputSink& sink) override {
        if (!view_) return;
        bool handed_over = false;
        for (;;) {
            SDL_Event event;
            while (!display_lost() && SDL_PollEvent(&event)) handed_over |= handle(event, sink);
            if (display_lost()) {
                // As after a hang-up: the lesson stops, saves and ends, and
                // every later wait asks the same, as nobody can answer.
                sink.take({InputEvent::Kind::leave, 0, 0, true});
                return;
            }
            if (signals_->take()) {
                sink.take({InputEvent::Kind::leave, 0, 0, LeaveSignals::ending()});
                handed_over = true;
            }
            const auto now = MonotonicClock::now();
            show_if_ready(now);
            if (handed_over || (deadline && now >= *deadline)) return;

            // Asleep until an event (a key, a signal, a tone's end), the
            // deadline or the held frame's turn; without those, for ever.
            std::optional<MonotonicClock::time_point> wake = deadline;
            if (frame_held_ || redraw_wanted_) wake = std::min(wake.value_or(pacer_.ready_at()), pacer_.ready_at());
            int timeout_ms = -1;
            if (wake) {
                const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*wake - now).count();
                timeout_ms = static_cast<int>(std::clamp<long long>(ms, 1, INT_MAX));
            }
            const int woken_by[] = {signals_->wake_fd(), tones_.ended_fd()};
            wait_for_news(view_->window(), woken_by, timeout_ms);
            if (tone_ended()) tones_.ended();
        }
    }

    void queue_tone(int frequency_hz, std::chrono::milliseconds length) override { tones_.queue(frequency_hz, length); }

    void drain_tones() override { tones_.drain(); }

    void restore_display() override {
        if (!view_) return;
        tones_.close();
        signals_.reset();
        if (display_lost()) {
            // Taking the window down talks to the server, and waits for an
            // answer from one that is gone: the window is left to the end
            // of the program.
            [[maybe_unused]] WindowView* abandoned = view_.release();
            return;
        }
        view_.reset();
        SDL_Quit();
    }

    bool lost_display() const override { return display_lost(); }

private:
    // A held frame goes out once a display refresh has passed since the last.
    void show_if_ready(MonotonicClock::time_point now) {
        if (display_lost()) return;
        if (!(frame_held_ || redraw_wanted_) || !pacer_.ready(now)) return;
        if (frame_held_) {
            view_->show(held_);
        } else {
            view_->redraw();
        }
        frame_held_ = false;
        redraw_wanted_ = false;
        pacer_.shown(now);
    }

    bool tone_ended() const {
        pollfd ended{tones_.ended_fd(), POLLIN, 0};
        return ended.fd >= 0 && ::poll(&ended, 1, 0) > 0;
    }

    // True when the event became an input event for the console.
    bool handle(const SDL_Event& event, InputSink& sink) {
        switch (event.type) {
            case SDL_QUIT:
                // The window's close button; SDL turns the close of the last
                // window into this one event, so it is reported once.
                sink.take({InputEvent::Kind::leave});
                return true;
            case SDL_KEYDOWN: {
                const KeyAction action = action_for_key(event.key.keysym.sym, event.key.keysym.mod);
                if (action.kind == KeyAction::Kind::toggle_fullscreen) {
                    if (!event.key.repeat) view_->toggle_fullscreen();
                    return false;
                }
                if (action.kind != KeyAction::Kind::input) return false;
                sink.take(action.event);
                return true;
            }
            case SDL_TEXTINPUT: {
                const auto events = text_input_events(event.text.text);
                for (const InputEvent& typed : events) sink.take(typed);
                return !events.empty();
            }
            case SDL_WINDOWEVENT: window_changed(event.window.event); return false;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                view_->rebuild_texture();
                redraw_wanted_ = true;
                return false;
            default: return false;
        }
    }

    void window_changed(Uint8 what) {
        switch (what) {
            case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                pacer_.set_interval(refresh_interval(view_->refresh_hz()));
                redraw_wanted_ = true;
                return;
            // What was shown is gone or no longer fits.
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SIZE_CHANGED: redraw_wanted_ = true; return;
            default: return;
        }
    }

    std::unique_ptr<WindowView> view_;
    FramePacer pacer_;
    Screen held_;
    bool frame_held_ = false;
    bool redraw_wanted_ = false;
    TonePlayer tones_;
    std::unique_ptr<LeaveSignals> signals_;
};

}  // namespace

std::unique_ptr<Backend> make_window_backend(const DisplayTarget& target, const WindowOptions& options,
                                             std::string& error) {
    const auto refuse = [&](const std::string& reason) {
        error = "cannot open a window on " + target.description() + ": " + reason;
        std::replace(error.begin(), error.end(), '\n', ' ');
        return nullptr;
    };
    // Ctrl+C is ours to report, not SDL's to turn into a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    watch_display_errors();
    // The display named is the one tried, and no other: SDL would otherwise
    // fall back to drivers that draw nowhere, and a lesson nobody can see is
    // no lesson.
    if (target.driver.empty()) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, target.named.starts_with("DISPLAY=") ? "x11" : "wayland");
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return refuse(SDL_GetError());
    auto view = WindowView::open(options.fullscreen, options.whole_scale, error);
    if (!view) {
        SDL_Quit();
        return refuse(error);
    }
    SDL_StartTextInput();
    return std::make_unique<WindowBackend>(std::move(view));
}

}  // namespace korvela
