#pragma once

#include <atomic>
#include <optional>

// The stop key: unarmed until start-up arms it, armed while the lesson runs,
// fired once its handler has been started.  Several presses before a stop
// point count as one.

namespace korvela {

class StopKey {
public:
    enum class State { unarmed, armed, fired };

    State state() const { return state_.load(); }

    // Back to unarmed: the pending press and the handler are forgotten.
    void reset() {
        state_.store(State::unarmed);
        pending_.store(false);
        handler_ = 0;
    }

    // Registers the handler and arms the key; an earlier press is forgotten.
    void arm(int handler) {
        handler_ = handler;
        pending_.store(false);
        state_.store(State::armed);
    }

    // A press of the key.  Returns false when the key is unarmed: then it is
    // an ordinary key for the type-ahead.  Safe to call from a signal handler.
    bool press() {
        const State now = state_.load();
        if (now == State::unarmed) return false;
        if (now == State::armed) pending_.store(true);
        return true;
    }

    // At a stop point: the handler to run, if the key is armed and pressed.
    std::optional<int> take_press() {
        if (state_.load() != State::armed || !pending_.exchange(false)) return std::nullopt;
        state_.store(State::fired);
        return handler_;
    }

private:
    std::atomic<State> state_{State::unarmed};
    std::atomic<bool> pending_{false};
    int handler_ = 0;
};

}  // namespace korvela
